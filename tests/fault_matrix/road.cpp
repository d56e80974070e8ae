/*
 * Judges the roads' answers against the simulated bus: an answer is recorded whatever it is, but
 * only a claimed success without visible work becomes a problem. The handle checks read the call
 * log, so they see only calls made since it was last cleared.
 */
#include "tests/fault_matrix/road.h"

#include <algorithm>

namespace matrix {

void Run::Judge(std::string_view name, std::int64_t value, bool succeeded, bool done) {
  answers_.push_back({std::string(name), value});
  if (succeeded && !done)
    unsound_.push_back(std::string(name) + " answered " + std::to_string(value) +
                       " but the device does not show the work done");
}

bool CloseAttempted(platform::HANDLE handle) {
  const std::vector<sim::Call>& log = sim::Log();
  return std::any_of(log.begin(), log.end(), [&](const sim::Call& call) {
    return call.op == sim::Op::CloseHandle && call.handle == handle;
  });
}

bool OpenOn(std::size_t index) {
  const std::u16string& path = sim::InterfaceAt(index).path;
  std::vector<platform::HANDLE> open = sim::OpenFiles();
  const std::vector<sim::Call>& log = sim::Log();
  // A handle counts as open only while no close was tried on it; a refused close also ends it
  // here, and ClosedSince is what tells the two apart.
  return std::any_of(log.begin(), log.end(), [&](const sim::Call& call) {
    auto handle = reinterpret_cast<platform::HANDLE>(call.result);
    return call.op == sim::Op::CreateFile && call.path == path &&
           std::find(open.begin(), open.end(), handle) != open.end() && !CloseAttempted(handle);
  });
}

bool ClosedSince(std::size_t from) {
  const sim::Call* close = LastCall(sim::Op::CloseHandle, from);
  return close && close->result == 1;
}

const sim::Call* LastCall(sim::Op op, std::size_t from) {
  const std::vector<sim::Call>& log = sim::Log();
  // Counts down with i one above the entry read, so the unsigned index never drops below zero.
  for (std::size_t i = log.size(); i > from; --i)
    if (log[i - 1].op == op) return &log[i - 1];
  return nullptr;
}

}  // namespace matrix
