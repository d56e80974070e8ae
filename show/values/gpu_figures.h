// Graphics cards of every maker, numbered in one order: their PCI addresses'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "show/values/values.h"

namespace show {

// One card's figures by the name after "gpu.N." ("percent", "mem.used"), each there when the
// card's driver offers it.
struct GpuFigures {
  std::string bus;      // "0000:03:00.0": PCI domain, bus, device and function
  std::uint64_t order;  // the system's own number for the card, among cards of one address
  Values figures;
};

// "dddd:bb:dd.f" in lowercase hexadecimal, as sysfs names a PCI device.
std::string PciAddress(unsigned domain, unsigned bus, unsigned device, unsigned function);

// The share used of a card's video memory, where both figures are there.
void AddMemoryShare(Values& figures);

// gpu.N.* for each card in PCI order, and temp.gpu for the first card's temperature.
void AddGpuFigures(std::vector<GpuFigures> cards, Values& values);

}  // namespace show
