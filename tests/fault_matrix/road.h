// A road through the exports, as a host takes it, with the means to judge every answer it got.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hid/platform.h"
#include "sim/sim.h"

namespace matrix {

// The answers of one pass along a road. A success counts as sound only when the device shows
// the work done: a host that reads Success or 1 trusts that the device got it.
class Run {
 public:
  struct Answer {
    std::string name;
    std::int64_t value;
  };

  // Records an export's answer; `succeeded` says whether the answer claims success and `done`
  // whether the device shows the work the export exists for.
  void Judge(std::string_view name, std::int64_t value, bool succeeded, bool done);

  const std::vector<Answer>& Answers() const { return answers_; }
  // One line for each success that the device does not bear out.
  const std::vector<std::string>& Unsound() const { return unsound_; }

 private:
  std::vector<Answer> answers_;
  std::vector<std::string> unsound_;
};

class Road {
 public:
  virtual ~Road() = default;
  virtual std::string_view Name() const = 0;
  // Puts the road's devices on an empty bus.
  virtual void Attach() = 0;
  // Runs the road through the exports, ending with the road's own close.
  virtual void Drive(Run& run) = 0;
};

std::unique_ptr<Road> MakeObjectRoad();
std::unique_ptr<Road> MakePlainRoad();
std::unique_ptr<Road> MakeGenericRoad();

// Readings of the bus that make no platform call, so that they neither shift the numbering of
// the calls nor meet a fault.

// True when the library has tried to close the handle.
bool CloseAttempted(platform::HANDLE handle);
// True when a handle still open on the bus was opened on the interface at `index` and the
// library has not tried to close it: one whose close a fault refused no longer counts.
bool OpenOn(std::size_t index);
// True when the last handle closed at log position `from` or later was closed indeed.
bool ClosedSince(std::size_t from);
// The last logged call of `op` at log position `from` or later, or null.
const sim::Call* LastCall(sim::Op op, std::size_t from);

}  // namespace matrix
