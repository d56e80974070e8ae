/*
 * Brings the cards that different sources found into one numbered set of values. A source fills a
 * GpuFigures for each card, with PciAddress and AddMemoryShare as helpers, and AddGpuFigures then
 * sorts them all and writes them out under their numbers.
 */
#include "show/values/gpu_figures.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace show {

namespace {
constexpr double kPercent = 100.0;
}  // namespace

std::string PciAddress(unsigned domain, unsigned bus, unsigned device, unsigned function) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x:%02x:%02x.%x", domain, bus, device, function);
  return text;
}

void AddMemoryShare(Values& figures) {
  const auto used = figures.find("mem.used");
  const auto total = figures.find("mem.total");
  if (used == figures.end() || total == figures.end()) return;
  const double* usedBytes = std::get_if<double>(&used->second.data);
  const double* totalBytes = std::get_if<double>(&total->second.data);
  // Stays empty when a figure is no number or the total is 0, which avoids the division;
  // mem.percent is written even then, without a number. 2 GiB used of 8 GiB gives 25.
  std::optional<double> percent;
  if (usedBytes && totalBytes && *totalBytes > 0) percent = kPercent * *usedBytes / *totalBytes;
  figures["mem.percent"] = Number(percent, kUnitPercent);
}

void AddGpuFigures(std::vector<GpuFigures> cards, Values& values) {
  // Cards without figures go before the numbering, so they leave no gap in it.
  std::erase_if(cards, [](const GpuFigures& card) { return card.figures.empty(); });
  // The fixed-width hexadecimal address sorts as text just as it does as a number; `order` settles
  // equal addresses, so the numbers don't depend on the order in which the sources delivered the
  // cards.
  std::sort(cards.begin(), cards.end(), [](const GpuFigures& a, const GpuFigures& b) {
    return std::tie(a.bus, a.order) < std::tie(b.bus, b.order);
  });
  for (std::size_t number = 0; number < cards.size(); ++number) {
    const std::string prefix = "gpu." + std::to_string(number) + ".";
    for (auto& [name, value] : cards[number].figures) values[prefix + name] = std::move(value);
  }
  const auto first = values.find("gpu.0.temp");
  if (first != values.end()) values["temp.gpu"] = first->second;
}

}  // namespace show
