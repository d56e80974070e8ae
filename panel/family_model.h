// A row of the panel family's table (panel/family.csv).
#pragma once

#include <cstdint>
#include <string_view>

namespace panel {

// When a model accepts dynamic mode: by its firmware's information word, or always.
enum class Capability { ByFirmware, Always };

struct FamilyModel {
  std::uint16_t vendorId;
  std::uint16_t productId;
  std::string_view modelCode;
  Capability capability;
  std::string_view productName;  // empty: the model has no product name
};

}  // namespace panel
