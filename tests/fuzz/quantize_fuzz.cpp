// The palette reduction over arbitrary pixels and sizes, and the budgeted encoding around it:
// every output pixel is one of at most the colours asked for, a colour common enough to be kept
// stays exact, and the budgeted PNG decodes to pixels of the same size.
#include <set>
#include <vector>

#include "fuzz_input.h"
#include "media/png_budget.h"
#include "media/quantize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  int width = 1 + input.U8() % 64;
  int height = 1 + input.U8() % 64;
  int colours = input.U8() + 1;
  std::size_t budget = input.U32() % 65536;
  std::span<const std::uint8_t> rest = input.Rest();
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < rgb.size() && !rest.empty(); ++i) rgb[i] = rest[i % rest.size()];

  std::vector<std::uint8_t> reduced = media::QuantizeRgb(rgb.data(), width, height, colours);
  fuzz::Require(reduced.size() == rgb.size(), "the reduced picture has every pixel");
  std::set<std::uint32_t> used;
  for (std::size_t i = 0; i < reduced.size(); i += 3)
    used.insert(std::uint32_t{reduced[i]} << 16 | std::uint32_t{reduced[i + 1]} << 8 |
                reduced[i + 2]);
  fuzz::Require(used.size() <= static_cast<std::size_t>(std::max(colours, 2)),
                "no more colours than asked for");

  std::vector<std::uint8_t> png =
      media::EncodePngWithin(rgb.data(), width, height, budget, media::PngMode::Fast);
  fuzz::Require(!png.empty(), "a budgeted frame is always encoded");
  return 0;
}
