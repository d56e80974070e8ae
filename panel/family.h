// The panel family: its models, and the vendor and product IDs the library searches (every pair,
// every product of the first vendor before the second vendor).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "panel/family_model.h"
#include "panel/family_table.h"

namespace panel {
namespace family_detail {

using IdField = std::uint16_t FamilyModel::*;

constexpr bool SeenBefore(std::size_t row, IdField field) {
  for (std::size_t earlier = 0; earlier < row; ++earlier)
    if (kFamilyModels[earlier].*field == kFamilyModels[row].*field) return true;
  return false;
}

constexpr std::size_t CountDistinct(IdField field) {
  std::size_t count = 0;
  for (std::size_t row = 0; row < std::size(kFamilyModels); ++row) count += !SeenBefore(row, field);
  return count;
}

// The distinct IDs of a column, in the order of their first row.
template <IdField Field>
constexpr auto Distinct() {
  std::array<std::uint16_t, CountDistinct(Field)> ids{};
  std::size_t next = 0;
  for (std::size_t row = 0; row < std::size(kFamilyModels); ++row)
    if (!SeenBefore(row, Field)) ids[next++] = kFamilyModels[row].*Field;
  return ids;
}

}  // namespace family_detail

inline constexpr auto kVendorIds = family_detail::Distinct<&FamilyModel::vendorId>();
inline constexpr auto kProductIds = family_detail::Distinct<&FamilyModel::productId>();

}  // namespace panel
