/*
 * Adds up rates already stored in `values`, once for each direction, and writes the totals back
 * into the same map, so the interfaces' own figures must be in place before the call.
 */
#include "show/values/network_total.h"

namespace show {

namespace {

Value Sum(const std::vector<std::string>& interfaces, const Values& values, const char* suffix) {
  double sum = 0;
  for (const std::string& interface : interfaces) {
    const auto it = values.find("net." + interface + suffix);
    const double* number = it == values.end() ? nullptr : std::get_if<double>(&it->second.data);
    // One absent or non-numeric rate voids the total, since a partial sum would pass for real
    // traffic.
    if (number == nullptr) return Number(std::nullopt, kUnitBytesPerSecond);
    sum += *number;
  }
  return Number(interfaces.empty() ? std::nullopt : std::optional(sum), kUnitBytesPerSecond);
}

}  // namespace

void AddNetworkTotal(const std::vector<std::string>& interfaces, Values& values) {
  values["net.all.rx"] = Sum(interfaces, values, ".rx");
  values["net.all.tx"] = Sum(interfaces, values, ".tx");
}

}  // namespace show
