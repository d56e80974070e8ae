/*
 * Turns a colour written as text into an Rgb, trying the table of names first and six hex digits
 * second; on false the colour is left as it was.
 */
#include "media/fit.h"

#include <cctype>
#include <cstdlib>

namespace media {

namespace {

struct NamedColour {
  const char* name;
  Rgb colour;
};

constexpr NamedColour kNamedColours[] = {
    {"black", {0, 0, 0}},       {"white", {255, 255, 255}}, {"gray", {128, 128, 128}},
    {"grey", {128, 128, 128}},  {"red", {255, 0, 0}},       {"green", {0, 128, 0}},
    {"blue", {0, 0, 255}},      {"yellow", {255, 255, 0}},  {"cyan", {0, 255, 255}},
    {"magenta", {255, 0, 255}},
};

}  // namespace

bool ParseColour(const std::string& text, Rgb& colour) {
  // The match is exact, so "Red" is not found here and then fails the length test.
  for (const NamedColour& named : kNamedColours)
    if (text == named.name) {
      colour = named.colour;
      return true;
    }
  std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (hex.size() != 6) return false;
  // strtoul alone would accept a sign or an 0x prefix and stop quietly at a bad character.
  for (char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  unsigned long value = std::strtoul(hex.c_str(), nullptr, 16);
  // Each cast keeps the low eight bits: FF8000 gives 255, 128, 0.
  colour = {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
  return true;
}

}  // namespace media
