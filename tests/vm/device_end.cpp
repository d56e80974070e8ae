#include "tests/vm/device_end.h"

#include "panel/wire.h"

namespace vm {

std::vector<std::vector<std::uint8_t>> DeviceEnd::Outputs() {
  std::lock_guard lock(mutex_);
  return outputs_;
}

unsigned DeviceEnd::Refused() {
  std::lock_guard lock(mutex_);
  return refused_;
}

void DeviceEnd::ClearOutputs() {
  std::lock_guard lock(mutex_);
  outputs_.clear();
  refused_ = 0;
}

bool DeviceEnd::Deliver(std::span<const std::uint8_t> report) {
  outputs_.emplace_back(report.begin(), report.end());
  // Commands travel in report 1, file data in report 2: both reach the device as output.
  bool taken = !report.empty() && report[0] == panel::kDataReportId
                   ? device_->Write(report)
                   : device_->SetOutputReport(report);
  refused_ += taken ? 0 : 1;
  return taken;
}

}  // namespace vm
