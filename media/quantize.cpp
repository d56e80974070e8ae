#include "media/quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "media/picture.h"

namespace media {

namespace {

// Colours are counted at 5 bits a channel: 32768 boxes' worth of detail is more than 256
// palette entries can tell apart, and it bounds the work whatever the picture.
constexpr int kBinBits = 5;
constexpr int kBins = 1 << (3 * kBinBits);
// A colour this common (per mille of the pixels) gets an entry of its own, exactly.
constexpr std::size_t kExactPermille = 5;
// Refinement passes that move each entry to the mean of the colours nearest to it.
constexpr int kRefinements = 2;
// The share of each pixel's error passed on: full diffusion scatters noise that costs bytes and
// structure (SSIM) for little gain in smooth areas at a few dozen colours.
constexpr float kDiffusion = 0.75f;

struct Lab {
  float l = 0, a = 0, b = 0;
};

float Linear(std::uint8_t v) {
  float c = v / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

std::uint8_t Encoded(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  float v = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(v * 255));
}

// The Oklab transform of linear sRGB and its inverse.
Lab ToLab(float r, float g, float b) {
  float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

std::array<std::uint8_t, 3> ToRgb(const Lab& c) {
  float l = c.l + 0.3963377774f * c.a + 0.2158037573f * c.b;
  float m = c.l - 0.1055613458f * c.a - 0.0638541728f * c.b;
  float s = c.l - 0.0894841775f * c.a - 1.2914855480f * c.b;
  l = l * l * l, m = m * m * m, s = s * s * s;
  return {Encoded(4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s),
          Encoded(-1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s),
          Encoded(-0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s)};
}

class LinearTable {
 public:
  LinearTable() {
    for (int v = 0; v < 256; ++v) values_[v] = Linear(static_cast<std::uint8_t>(v));
  }
  Lab LabOf(const std::uint8_t* p) const {
    return ToLab(values_[p[0]], values_[p[1]], values_[p[2]]);
  }

 private:
  std::array<float, 256> values_;
};

int BinOf(const std::uint8_t* p) {
  constexpr int shift = 8 - kBinBits;
  return (p[0] >> shift) << (2 * kBinBits) | (p[1] >> shift) << kBinBits | p[2] >> shift;
}

float Distance(const Lab& x, const Lab& y) {
  float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

// The colours of one bin: how many pixels, and the sum of their Oklab values.
struct Bin {
  std::size_t count = 0;
  double l = 0, a = 0, b = 0;
  Lab Mean() const {
    return {static_cast<float>(l / count), static_cast<float>(a / count),
            static_cast<float>(b / count)};
  }
};

// A box of bins for median cut: [begin, end) in the bin list.
struct Box {
  std::size_t begin, end;
  double spread;  // the pixel-weighted variance along its widest axis
  int axis;
};

Box Measure(std::vector<Bin>& bins, std::size_t begin, std::size_t end) {
  double n = 0, sum[3] = {}, squares[3] = {};
  for (std::size_t i = begin; i < end; ++i) {
    Lab m = bins[i].Mean();
    double c = static_cast<double>(bins[i].count), v[3] = {m.l, m.a, m.b};
    n += c;
    for (int k = 0; k < 3; ++k) sum[k] += c * v[k], squares[k] += c * v[k] * v[k];
  }
  Box box{begin, end, 0, 0};
  for (int k = 0; k < 3; ++k) {
    double variance = squares[k] - sum[k] * sum[k] / n;
    if (variance > box.spread) box.spread = variance, box.axis = k;
  }
  if (end - begin < 2) box.spread = 0;
  return box;
}

float Along(const Lab& c, int axis) {
  return axis == 0 ? c.l : axis == 1 ? c.a : c.b;
}

std::vector<Lab> MedianCut(std::vector<Bin>& bins, std::size_t wanted) {
  std::vector<Box> boxes{Measure(bins, 0, bins.size())};
  while (boxes.size() < wanted) {
    auto widest = std::max_element(boxes.begin(), boxes.end(),
                                   [](const Box& x, const Box& y) { return x.spread < y.spread; });
    if (widest->spread <= 0) break;
    Box box = *widest;
    auto first = bins.begin() + static_cast<std::ptrdiff_t>(box.begin);
    auto last = bins.begin() + static_cast<std::ptrdiff_t>(box.end);
    std::sort(first, last, [&](const Bin& x, const Bin& y) {
      return Along(x.Mean(), box.axis) < Along(y.Mean(), box.axis);
    });
    std::size_t total = 0, half = 0, cut = box.begin + 1;
    for (std::size_t i = box.begin; i < box.end; ++i) total += bins[i].count;
    for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
      half += bins[i].count;
      cut = i + 1;
      if (half * 2 >= total) break;
    }
    *widest = Measure(bins, box.begin, cut);
    boxes.push_back(Measure(bins, cut, box.end));
  }
  std::vector<Lab> palette;
  for (const Box& box : boxes) {
    Bin merged;
    for (std::size_t i = box.begin; i < box.end; ++i) {
      merged.count += bins[i].count;
      merged.l += bins[i].l, merged.a += bins[i].a, merged.b += bins[i].b;
    }
    palette.push_back(merged.Mean());
  }
  return palette;
}

std::size_t Nearest(const std::vector<Lab>& palette, const Lab& c) {
  std::size_t best = 0;
  float bestDistance = Distance(palette[0], c);
  for (std::size_t i = 1; i < palette.size(); ++i) {
    float d = Distance(palette[i], c);
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}

// The nearest entry for each cell of Oklab, found once: diffused errors make nearly every
// pixel's colour new, but cells of a fraction of a just-noticeable difference repeat.
class NearestCache {
 public:
  explicit NearestCache(const std::vector<Lab>& palette)
      : palette_(palette), entries_(std::size_t{1} << (3 * kCellBits), kUnknown) {}
  std::size_t Find(const Lab& c) {
    std::int16_t& entry =
        entries_[Cell(c.l, 0, 1) << (2 * kCellBits) | Cell(c.a, -kChroma, kChroma) << kCellBits |
                 Cell(c.b, -kChroma, kChroma)];
    if (entry == kUnknown) entry = static_cast<std::int16_t>(Nearest(palette_, c));
    return static_cast<std::size_t>(entry);
  }

 private:
  static constexpr int kCellBits = 6;
  static constexpr float kChroma = 0.4f;  // sRGB's colours lie within this of grey in a and b
  static constexpr std::int16_t kUnknown = -1;
  static std::size_t Cell(float v, float low, float high) {
    constexpr int kCells = 1 << kCellBits;
    int cell = static_cast<int>((v - low) / (high - low) * kCells);
    return static_cast<std::size_t>(std::clamp(cell, 0, kCells - 1));
  }
  const std::vector<Lab>& palette_;
  std::vector<std::int16_t> entries_;
};

void Refine(std::vector<Lab>& palette, std::size_t fixed, const std::vector<Bin>& bins) {
  for (int pass = 0; pass < kRefinements; ++pass) {
    std::vector<Bin> sums(palette.size());
    NearestCache nearest(palette);
    for (const Bin& bin : bins) {
      Bin& sum = sums[nearest.Find(bin.Mean())];
      sum.count += bin.count;
      sum.l += bin.l, sum.a += bin.a, sum.b += bin.b;
    }
    for (std::size_t i = fixed; i < palette.size(); ++i)
      if (sums[i].count) palette[i] = sums[i].Mean();
  }
}

// Each distinct colour of a picture once: how many pixels have it, its Oklab value, and the
// palette entry it keeps exactly, if any. Open addressing at most half full.
class ColourCounts {
 public:
  struct Entry {
    std::uint32_t colour = kEmpty;
    std::uint32_t count = 0;
    Lab lab;
    int exact = -1;
  };

  explicit ColourCounts(std::size_t pixels) {
    std::size_t slots = 1;
    while (slots < 2 * pixels) slots *= 2;
    entries_.resize(slots);
  }
  // The slot of the pixel's colour, added when new.
  std::size_t Add(const std::uint8_t* p, const LinearTable& linear) {
    std::uint32_t colour = ColourOf(p);
    std::size_t mask = entries_.size() - 1, slot = (colour * 2654435761u) & mask;
    while (entries_[slot].colour != kEmpty && entries_[slot].colour != colour)
      slot = (slot + 1) & mask;
    Entry& entry = entries_[slot];
    if (entry.colour == kEmpty) entry.colour = colour, entry.lab = linear.LabOf(p);
    ++entry.count;
    return slot;
  }
  std::vector<Entry>& entries() { return entries_; }

  static std::uint32_t ColourOf(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no 24-bit colour
  std::vector<Entry> entries_;
};

}  // namespace

std::vector<std::uint8_t> QuantizeRgb(const std::uint8_t* rgb, int width, int height, int colours) {
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  const std::size_t wanted = static_cast<std::size_t>(std::clamp(colours, 2, 256));
  const LinearTable linear;

  ColourCounts counts(pixels);
  std::vector<std::size_t> slots(pixels);
  for (std::size_t i = 0; i < pixels; ++i) slots[i] = counts.Add(rgb + i * kRgbChannels, linear);

  // The most common colours keep their values exactly; the rest are counted in bins.
  std::vector<ColourCounts::Entry*> common;
  std::vector<Bin> bins(kBins);
  for (ColourCounts::Entry& entry : counts.entries()) {
    if (!entry.count) continue;
    if (entry.count * 1000 >= pixels * kExactPermille) common.push_back(&entry);
    const std::uint8_t p[3] = {static_cast<std::uint8_t>(entry.colour >> 16),
                               static_cast<std::uint8_t>(entry.colour >> 8),
                               static_cast<std::uint8_t>(entry.colour)};
    Bin& bin = bins[BinOf(p)];
    bin.count += entry.count;
    bin.l += entry.lab.l * entry.count, bin.a += entry.lab.a * entry.count,
        bin.b += entry.lab.b * entry.count;
  }
  std::sort(common.begin(), common.end(),
            [](const auto* x, const auto* y) { return x->count > y->count; });
  common.resize(std::min(common.size(), wanted / 2));
  std::vector<Lab> palette;
  std::vector<std::array<std::uint8_t, 3>> entries;
  for (ColourCounts::Entry* entry : common) {
    entry->exact = static_cast<int>(palette.size());
    palette.push_back(entry->lab);
    entries.push_back({static_cast<std::uint8_t>(entry->colour >> 16),
                       static_cast<std::uint8_t>(entry->colour >> 8),
                       static_cast<std::uint8_t>(entry->colour)});
  }
  std::erase_if(bins, [](const Bin& bin) { return bin.count == 0; });
  std::vector<Lab> cut = MedianCut(bins, wanted - common.size());
  palette.insert(palette.end(), cut.begin(), cut.end());
  Refine(palette, common.size(), bins);
  // The entries as the file holds them: what the diffusion measures its errors against.
  for (std::size_t i = common.size(); i < palette.size(); ++i) {
    entries.push_back(ToRgb(palette[i]));
    palette[i] = linear.LabOf(entries.back().data());
  }

  // Floyd-Steinberg in Oklab: each pixel's error goes 7/16 right, 3/16, 5/16 and 1/16 below,
  // damped by kDiffusion.
  NearestCache nearest(palette);
  std::vector<std::uint8_t> out(pixels * kRgbChannels);
  std::vector<Lab> errors((static_cast<std::size_t>(width) + 2) * 2);
  Lab* current = errors.data() + 1;
  Lab* next = errors.data() + width + 3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::size_t i = static_cast<std::size_t>(y) * width + x;
      const ColourCounts::Entry& colour = counts.entries()[slots[i]];
      std::size_t index;
      Lab error{};
      if (colour.exact >= 0) {
        index = static_cast<std::size_t>(colour.exact);
      } else {
        const Lab& c = colour.lab;
        Lab wantedColour{c.l + current[x].l, c.a + current[x].a, c.b + current[x].b};
        index = nearest.Find(wantedColour);
        error = {wantedColour.l - palette[index].l, wantedColour.a - palette[index].a,
                 wantedColour.b - palette[index].b};
      }
      auto spread = [&](Lab& to, float weight) {
        weight *= kDiffusion;
        to.l += error.l * weight, to.a += error.a * weight, to.b += error.b * weight;
      };
      spread(current[x + 1], 7 / 16.0f);
      spread(next[x - 1], 3 / 16.0f);
      spread(next[x], 5 / 16.0f);
      spread(next[x + 1], 1 / 16.0f);
      std::copy(entries[index].begin(), entries[index].end(),
                out.begin() + static_cast<std::ptrdiff_t>(i * kRgbChannels));
    }
    std::swap(current, next);
    std::fill(next - 1, next + width + 1, Lab{});
  }
  return out;
}

}  // namespace media
