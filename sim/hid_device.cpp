/*
 * Supplies the default behaviour of simulated devices. Device refuses every transfer and has no
 * input, so a derived device overrides only what it supports. HidDevice accepts any report that is
 * not empty, remembers the last feature report set, and hands out queued input oldest first.
 */
#include <algorithm>
#include <new>

#include "sim/sim.h"

namespace sim {

bool Device::SetOutputReport(std::span<const std::uint8_t>) {
  return false;
}
bool Device::GetInputReport(std::span<std::uint8_t>) {
  return false;
}
bool Device::GetFeature(std::span<std::uint8_t>) {
  return false;
}
bool Device::SetFeature(std::span<const std::uint8_t>) {
  return false;
}
bool Device::Write(std::span<const std::uint8_t>) {
  return false;
}
std::optional<std::vector<std::uint8_t>> Device::TakeInput() {
  return std::nullopt;
}
void Device::FlushInput() {}

bool HidDevice::SetOutputReport(std::span<const std::uint8_t> report) {
  return !report.empty();
}

bool HidDevice::GetInputReport(std::span<std::uint8_t> report) {
  if (report.empty()) return false;
  // The first byte stays as the caller set it, the place of the report ID in HID: {5, 9, 9}
  // becomes {5, 0, 0}.
  std::fill(report.begin() + 1, report.end(), std::uint8_t{0});
  return true;
}

bool HidDevice::GetFeature(std::span<std::uint8_t> report) {
  if (report.empty()) return false;
  std::fill(report.begin(), report.end(), std::uint8_t{0});
  // Copies what fits: 3 stored bytes in a report of 5 leave two zeros behind them, and a shorter
  // report gets only the beginning.
  std::copy_n(feature_.begin(), std::min(feature_.size(), report.size()), report.begin());
  return true;
}

bool HidDevice::SetFeature(std::span<const std::uint8_t> report) try {
  if (report.empty()) return false;
  feature_.assign(report.begin(), report.end());
  return true;
} catch (const std::bad_alloc&) {
  return false;
}

bool HidDevice::Write(std::span<const std::uint8_t> data) {
  return !data.empty();
}

std::optional<std::vector<std::uint8_t>> HidDevice::TakeInput() {
  // An empty queue gives no value, which differs from a queued report of zero length.
  if (inputs_.empty()) return std::nullopt;
  auto report = std::move(inputs_.front());
  inputs_.erase(inputs_.begin());
  return report;
}

void HidDevice::FlushInput() {
  inputs_.clear();
}

void HidDevice::QueueInput(std::vector<std::uint8_t> report) {
  inputs_.push_back(std::move(report));
}

}  // namespace sim
