// The simulated panel's glass as a person sees it, portrait, and a PNG of it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "panel/wire.h"

namespace sim {

inline constexpr int kGlassWidth = panel::kScreenWidth;
inline constexpr int kGlassHeight = panel::kScreenHeight;

class Glass {
 public:
  Glass();

  enum class Shown { Picture, NoPicture, TooLarge };
  // Draws a picture file turned clockwise by the screen direction, from the glass's top-left
  // corner, cropped to the glass, over black. The glass stays untouched when the bytes are no
  // picture, or one far larger than the glass that is not decoded at all.
  Shown ShowPicture(std::span<const std::uint8_t> file, std::uint32_t direction);
  // A card in place of a picture: lines of text, centred.
  void ShowCard(std::string_view text);

  std::vector<std::uint8_t> Png() const;

 private:
  std::vector<std::uint8_t> rgb_;
};

}  // namespace sim
