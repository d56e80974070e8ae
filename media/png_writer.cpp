#include "media/png_writer.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace media {

namespace {

constexpr int kRgbChannels = 3;
constexpr int kMaxPaletteColours = 256;
// The most image data every filter is tried on (four times a 240x320 RGB picture); a larger
// picture is spared the fixed filters that seldom win, the row by row search and zlib's
// Huffman-only and filtered tries.
constexpr std::size_t kAllFiltersBytes = 4 * 240 * 320 * 3;

// PNG's colour types and filter types.
constexpr std::uint8_t kGreyscale = 0;
constexpr std::uint8_t kTruecolour = 2;
constexpr std::uint8_t kIndexed = 3;
enum Filter : std::uint8_t { kNone, kSub, kUp, kAverage, kPaeth };
constexpr int kFilterCount = 5;

// An image in one of PNG's colour types: packed rows without their filter bytes.
struct Scanlines {
  std::uint8_t colourType = kTruecolour;
  int bitDepth = 8;
  int filterStep = kRgbChannels;  // bytes between a byte and the one the filters call "left"
  std::size_t rowBytes = 0;
  int height = 0;
  std::vector<std::uint8_t> rows;
  std::vector<std::uint8_t> palette;  // RGB triples, for the indexed colour type
  const std::uint8_t* Row(int y) const { return rows.data() + rowBytes * y; }
};

// What the pixels allow: a palette when they have few colours, greyscale when every pixel is.
struct Colours {
  bool fitsPalette = true;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB, in order of first appearance
  bool grey = true;
  int greyDepth = 1;  // the fewest bits that hold every grey level present exactly
};

std::uint32_t PixelAt(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

// A small open-addressing table from colour to palette index; big enough that 257 colours
// never fill it.
class ColourTable {
 public:
  static constexpr std::size_t kSlots = 1024;
  ColourTable() { keys_.fill(kEmpty); }
  // The colour's index, added when new; -1 when the table already holds `limit` colours.
  int Find(std::uint32_t colour, int limit) {
    std::size_t slot = (colour * 2654435761u) >> 22;
    while (keys_[slot] != kEmpty) {
      if (keys_[slot] == colour) return values_[slot];
      slot = (slot + 1) % kSlots;
    }
    if (count_ >= limit) return -1;
    keys_[slot] = colour;
    values_[slot] = static_cast<std::int16_t>(count_);
    return count_++;
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  std::array<std::uint32_t, kSlots> keys_;
  std::array<std::int16_t, kSlots> values_{};
  int count_ = 0;
};

Colours Analyse(const std::uint8_t* rgb, std::size_t pixels) {
  Colours colours;
  ColourTable table;
  std::array<bool, 256> greyLevels{};
  std::uint32_t last = 0xFFFFFFFF;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = rgb + i * kRgbChannels;
    std::uint32_t colour = PixelAt(p);
    if (colour == last) continue;
    last = colour;
    if (colours.grey) {
      if (p[0] == p[1] && p[1] == p[2])
        greyLevels[p[0]] = true;
      else
        colours.grey = false;
    }
    if (colours.fitsPalette) {
      int before = static_cast<int>(colours.palette.size());
      int index = table.Find(colour, kMaxPaletteColours);
      if (index < 0)
        colours.fitsPalette = false;
      else if (index == before)
        colours.palette.push_back(colour);
    }
    if (!colours.grey && !colours.fitsPalette) break;
  }
  if (colours.grey) {
    // A depth of d bits holds the levels that are multiples of 255 / (2^d - 1).
    for (int depth : {1, 2, 4, 8}) {
      int step = 255 / ((1 << depth) - 1);
      bool holds = true;
      for (int level = 0; level < 256 && holds; ++level)
        if (greyLevels[level] && level % step != 0) holds = false;
      if (holds) {
        colours.greyDepth = depth;
        break;
      }
    }
  }
  return colours;
}

int DepthFor(std::size_t colours) {
  if (colours <= 2) return 1;
  if (colours <= 4) return 2;
  if (colours <= 16) return 4;
  return 8;
}

// Packs per-pixel values of `depth` bits, the first pixel in the high bits, rows padded to a byte.
Scanlines Pack(int width, int height, std::uint8_t colourType, int depth,
               const std::vector<std::uint8_t>& values) {
  Scanlines s;
  s.colourType = colourType;
  s.bitDepth = depth;
  s.filterStep = 1;
  s.rowBytes = (static_cast<std::size_t>(width) * depth + 7) / 8;
  s.height = height;
  s.rows.assign(s.rowBytes * height, 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = s.rows.data() + s.rowBytes * y;
    const std::uint8_t* in = values.data() + static_cast<std::size_t>(width) * y;
    for (int x = 0; x < width; ++x) {
      std::size_t bit = static_cast<std::size_t>(x) * depth;
      row[bit / 8] |= static_cast<std::uint8_t>(in[x] << (8 - depth - bit % 8));
    }
  }
  return s;
}

Scanlines Truecolour(const std::uint8_t* rgb, int width, int height) {
  Scanlines s;
  s.rowBytes = static_cast<std::size_t>(width) * kRgbChannels;
  s.height = height;
  s.rows.assign(rgb, rgb + s.rowBytes * height);
  return s;
}

Scanlines Greyscale(const std::uint8_t* rgb, int width, int height, int depth) {
  std::size_t pixels = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> levels(pixels);
  int step = 255 / ((1 << depth) - 1);
  for (std::size_t i = 0; i < pixels; ++i)
    levels[i] = static_cast<std::uint8_t>(rgb[i * kRgbChannels] / step);
  return Pack(width, height, kGreyscale, depth, levels);
}

// The pixels as indices into `palette`, which holds every colour they use.
Scanlines Indexed(const std::uint8_t* rgb, int width, int height,
                  const std::vector<std::uint32_t>& palette) {
  ColourTable table;
  for (std::uint32_t colour : palette) table.Find(colour, kMaxPaletteColours);
  std::size_t pixels = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> indices(pixels);
  for (std::size_t i = 0; i < pixels; ++i)
    indices[i] = static_cast<std::uint8_t>(table.Find(PixelAt(rgb + i * kRgbChannels), 0));
  Scanlines s = Pack(width, height, kIndexed, DepthFor(palette.size()), indices);
  for (std::uint32_t colour : palette)
    for (int shift : {16, 8, 0}) s.palette.push_back(static_cast<std::uint8_t>(colour >> shift));
  return s;
}

// The palette from dark to light, which lets the filters find gradients among the indices.
std::vector<std::uint32_t> ByLuminance(std::vector<std::uint32_t> palette) {
  auto luminance = [](std::uint32_t c) {
    return 299 * (c >> 16) + 587 * ((c >> 8) & 0xFF) + 114 * (c & 0xFF);
  };
  std::stable_sort(palette.begin(), palette.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return luminance(a) < luminance(b); });
  return palette;
}

// Written without branches, so that the compiler can run a row's bytes side by side.
std::uint8_t PaethPredictor(int left, int up, int upLeft) {
  int pa = std::abs(up - upLeft), pb = std::abs(left - upLeft),
      pc = std::abs(left + up - 2 * upLeft);
  int upOrUpLeft = pb <= pc ? up : upLeft;
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? left : upOrUpLeft);
}

// Writes the filter byte and the filtered row; `previous` is null for the first row, which
// reads as zeros. One loop for each filter: the choice stays out of the per-byte work.
void FilterRow(Filter filter, const std::uint8_t* row, const std::uint8_t* previous,
               std::size_t length, int step, std::uint8_t* out) {
  std::vector<std::uint8_t> zeros;
  if (!previous) {
    zeros.assign(length, 0);
    previous = zeros.data();
  }
  *out++ = filter;
  const std::size_t left = std::min(static_cast<std::size_t>(step), length);
  switch (filter) {
    case kNone:
      std::copy(row, row + length, out);
      break;
    case kSub:
      std::copy(row, row + left, out);
      for (std::size_t i = left; i < length; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - row[i - step]);
      break;
    case kUp:
      for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - previous[i]);
      break;
    case kAverage:
      for (std::size_t i = 0; i < left; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - previous[i] / 2);
      for (std::size_t i = left; i < length; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - (row[i - step] + previous[i]) / 2);
      break;
    case kPaeth:
      for (std::size_t i = 0; i < left; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - previous[i]);
      for (std::size_t i = left; i < length; ++i)
        out[i] = static_cast<std::uint8_t>(
            row[i] - PaethPredictor(row[i - step], previous[i], previous[i - step]));
      break;
  }
}

// The filter whose output has the smallest sum of magnitudes, read as signed bytes: the usual
// estimate of what compresses best.
Filter MinimumSumFilter(const Scanlines& s, int y, std::vector<std::uint8_t>& scratch) {
  Filter best = kNone;
  unsigned long long bestSum = ~0ULL;
  const std::uint8_t* previous = y > 0 ? s.Row(y - 1) : nullptr;
  for (int f = 0; f < kFilterCount; ++f) {
    FilterRow(static_cast<Filter>(f), s.Row(y), previous, s.rowBytes, s.filterStep, scratch.data());
    unsigned long long sum = 0;
    for (std::size_t i = 1; i <= s.rowBytes; ++i)
      sum += std::abs(static_cast<std::int8_t>(scratch[i]));
    if (sum < bestSum) {
      bestSum = sum;
      best = static_cast<Filter>(f);
    }
  }
  return best;
}

std::vector<std::uint8_t> FilterAll(const Scanlines& s, const std::vector<Filter>& filters) {
  std::vector<std::uint8_t> out((s.rowBytes + 1) * s.height);
  for (int y = 0; y < s.height; ++y)
    FilterRow(filters[y], s.Row(y), y > 0 ? s.Row(y - 1) : nullptr, s.rowBytes, s.filterStep,
              out.data() + (s.rowBytes + 1) * y);
  return out;
}

// Deflate levels of libdeflate: a cheap one ranks the candidates, the strongest finishes the
// few best; the quickest judges each row of the row by row search, and the fast mode's filter
// choices, whose level then follows kFastLevels.
constexpr int kRankLevel = 2;
constexpr int kFinishLevel = 12;
constexpr int kQuickLevel = 1;
// The finalists of data whose cheap stream is at most this share (one in N) of it are finished
// at this lazy level too.
constexpr std::size_t kLazyFinishShare = 20;
constexpr int kLazyFinishLevel = 9;
// A photograph's two filterings seldom swap places at the strongest level (on the corpus, one
// gained a tenth of a percent): it pays for one finish, a third of its preparation.
constexpr std::size_t kFinalists = 2;
constexpr std::size_t kPhotographFinalists = 1;
// A candidate ranked more than this much (in thousandths) above the best is no finalist.
constexpr std::size_t kFinalistRankPermille = 1020;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// A zlib stream maker at one level, for the streams of one picture.
class Compressor {
 public:
  explicit Compressor(int level) : level_(level) {}
  // One zlib stream of the bytes into `out`; false when memory runs out.
  bool Zlib(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& out) {
    if (!Ready()) return false;
    out.resize(libdeflate_zlib_compress_bound(compressor_.get(), data.size()));
    out.resize(libdeflate_zlib_compress(compressor_.get(), data.data(), data.size(), out.data(),
                                        out.size()));
    return !out.empty();
  }
  // The bytes' deflated size, for comparing choices; 0 when memory runs out.
  std::size_t DeflatedSize(const std::vector<std::uint8_t>& data) {
    if (!Ready()) return 0;
    scratch_.resize(libdeflate_deflate_compress_bound(compressor_.get(), data.size()));
    return libdeflate_deflate_compress(compressor_.get(), data.data(), data.size(), scratch_.data(),
                                       scratch_.size());
  }

 private:
  bool Ready() {
    if (!compressor_) compressor_.reset(libdeflate_alloc_compressor(level_));
    return compressor_ != nullptr;
  }
  int level_;
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor_;
  std::vector<std::uint8_t> scratch_;
};

std::vector<Filter> FixedFilters(const Scanlines& s, Filter filter) {
  return std::vector<Filter>(s.height, filter);
}

std::vector<Filter> MinimumSumFilters(const Scanlines& s) {
  std::vector<Filter> filters(s.height);
  std::vector<std::uint8_t> scratch(s.rowBytes + 1);
  for (int y = 0; y < s.height; ++y) filters[y] = MinimumSumFilter(s, y, scratch);
  return filters;
}

// Each row's filter chosen by the fewest bits its bytes would take under the byte counts of the
// rows already chosen and its own: an estimate that sees what repeats across rows, which the sum
// of magnitudes cannot.
std::vector<Filter> AdaptiveEntropyFilters(const Scanlines& s) {
  std::vector<Filter> filters(s.height);
  std::vector<std::uint8_t> scratch(s.rowBytes + 1);
  std::array<std::uint32_t, 256> history{}, row{}, bestRow{};
  std::uint64_t total = 0;
  for (int y = 0; y < s.height; ++y) {
    const std::uint8_t* previous = y > 0 ? s.Row(y - 1) : nullptr;
    double all = std::log2(static_cast<double>(total + s.rowBytes)), bestBits = 1e300;
    for (int f = 0; f < kFilterCount; ++f) {
      FilterRow(static_cast<Filter>(f), s.Row(y), previous, s.rowBytes, s.filterStep,
                scratch.data());
      row.fill(0);
      for (std::size_t i = 1; i <= s.rowBytes; ++i) ++row[scratch[i]];
      double bits = static_cast<double>(s.rowBytes) * all;
      for (int b = 0; b < 256; ++b)
        if (row[b]) bits -= row[b] * std::log2(static_cast<double>(history[b] + row[b]));
      if (bits < bestBits) {
        bestBits = bits;
        filters[y] = static_cast<Filter>(f);
        bestRow = row;
      }
    }
    for (int b = 0; b < 256; ++b) history[b] += bestRow[b];
    total += s.rowBytes;
  }
  return filters;
}

// Each row's filter chosen by deflating its five filterings after the last few rows already
// chosen, at the quickest level, and keeping the smallest: deflate itself judges what repeats
// across rows, which beats the estimates on drawings and screenshots. Empty when memory runs out.
std::vector<Filter> BruteForceFilters(const Scanlines& s) {
  constexpr int kContextRows = 4;
  std::vector<Filter> filters(s.height);
  const std::size_t stride = s.rowBytes + 1;
  std::vector<std::uint8_t> chosen(stride * s.height), trial;
  Compressor quick(kQuickLevel);
  for (int y = 0; y < s.height; ++y) {
    const std::uint8_t* previous = y > 0 ? s.Row(y - 1) : nullptr;
    std::size_t context = stride * std::min(y, kContextRows);
    trial.assign(chosen.begin() + stride * y - context, chosen.begin() + stride * y);
    trial.resize(context + stride);
    std::size_t bestSize = 0;
    for (int f = 0; f < kFilterCount; ++f) {
      FilterRow(static_cast<Filter>(f), s.Row(y), previous, s.rowBytes, s.filterStep,
                trial.data() + context);
      std::size_t size = quick.DeflatedSize(trial);
      if (!size) return {};
      if (f == 0 || size < bestSize) {
        bestSize = size;
        filters[y] = static_cast<Filter>(f);
      }
    }
    FilterRow(filters[y], s.Row(y), previous, s.rowBytes, s.filterStep, chosen.data() + stride * y);
  }
  return filters;
}

// zlib's memory levels, which set its block size: its default and its most.
constexpr int kDefaultMemoryLevel = 8, kMemoryLevel = 9;
// Huffman codes alone are tried on the candidates whose cheap stream is more than this share
// (one in N) of their data.
constexpr std::size_t kHuffmanOnlyShare = 4;
// How many of those candidates, the fewest entropy bits first, Huffman codes alone are tried on.
constexpr std::size_t kHuffmanOnlyTries = 2;
// zlib's search without short matches is tried on a photograph whose cheap stream is more than
// this share (one in N) of its data.
constexpr std::size_t kFilteredShare = 2;

// zlib's strongest level follows hash chains of up to 4096 matches on at most a panel's worth of
// one-byte pixels (with their filter bytes), and of up to 256 on more.
constexpr std::size_t kFullSearchBytes = (240 + 1) * 320;

// One zlib stream at zlib's strongest level under one of its strategies, which suit some data
// better than libdeflate's full search: run-length matches only, short matches filtered out, or
// Huffman codes only spend fewer bits on the noisy residues of a photograph's filters.
bool ZlibStrategy(int strategy, int memoryLevel, const std::vector<std::uint8_t>& data,
                  std::vector<std::uint8_t>& out) {
  constexpr int kWindowBits = 15;
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kWindowBits, memoryLevel, strategy) != Z_OK)
    return false;
  // Past kFullSearchBytes zlib's full search costs a tenth of a second on a photograph's flat
  // sky or wall for next to nothing; the good, lazy and nice lengths stay.
  constexpr int kGoodLength = 32, kMaxLazy = 258, kNiceLength = 258, kMaxChain = 256;
  if (data.size() > kFullSearchBytes &&
      deflateTune(&z, kGoodLength, kMaxLazy, kNiceLength, kMaxChain) != Z_OK) {
    deflateEnd(&z);
    return false;
  }
  out.resize(deflateBound(&z, data.size()));
  z.next_in = const_cast<std::uint8_t*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(z.total_out);
  deflateEnd(&z);
  return done;
}

// The bits the bytes take when each is coded by its own frequency alone.
double EntropyBits(const std::vector<std::uint8_t>& data) {
  std::array<std::size_t, 256> counts{};
  for (std::uint8_t byte : data) ++counts[byte];
  double bits = static_cast<double>(data.size()) * std::log2(static_cast<double>(data.size()));
  for (std::size_t count : counts)
    if (count) bits -= static_cast<double>(count) * std::log2(static_cast<double>(count));
  return bits;
}

struct Candidate {
  const Scanlines* image = nullptr;
  std::vector<std::uint8_t> filtered;
  std::size_t rank = 0;
  bool minimumSum = false;  // filtered by the minimum-sum heuristic
};

void PutUint32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data,
              std::size_t size) {
  PutUint32(out, static_cast<std::uint32_t>(size));
  std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  PutUint32(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

std::vector<std::uint8_t> Assemble(int width, int height, const Scanlines& image,
                                   const std::vector<std::uint8_t>& stream) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> png(std::begin(kSignature), std::end(kSignature));
  png.reserve(stream.size() + image.palette.size() + 64);
  std::vector<std::uint8_t> header;
  PutUint32(header, static_cast<std::uint32_t>(width));
  PutUint32(header, static_cast<std::uint32_t>(height));
  // Bit depth, colour type, then deflate, adaptive filtering, no interlace.
  header.insert(header.end(),
                {static_cast<std::uint8_t>(image.bitDepth), image.colourType, 0, 0, 0});
  PutChunk(png, "IHDR", header.data(), header.size());
  if (image.colourType == kIndexed)
    PutChunk(png, "PLTE", image.palette.data(), image.palette.size());
  PutChunk(png, "IDAT", stream.data(), stream.size());
  PutChunk(png, "IEND", nullptr, 0);
  return png;
}

// Bands of rows spread over the picture, a quarter of them: what the quickest deflate level
// sees of each filter choice to tell which one packs best.
Scanlines SampleBands(const Scanlines& image) {
  constexpr int kBands = 4, kBandShare = 16;
  int rows = std::max(1, image.height / kBandShare);
  Scanlines sample{image.colourType, image.bitDepth, image.filterStep, image.rowBytes, 0, {},
                   image.palette};
  for (int band = 0; band < kBands && band * rows < image.height; ++band) {
    int top = std::min(image.height - rows, band * image.height / kBands);
    sample.rows.insert(sample.rows.end(), image.Row(top), image.Row(top) + image.rowBytes * rows);
    sample.height += rows;
  }
  return sample;
}

// The fast mode's deflate level by how well the quickest level packed the sample: data that
// packs to a small share of its size is quick to search deeply and gains from it, a
// photograph's noise gains little and costs most. The first row whose share (one in N) the
// sample's stream is within gives the level, for RGB and for one-byte pixels (a palette or
// grey). Three bytes a pixel make a flat drawing's repeats long enough to reward the deepest
// search (an eighth smaller), and a photograph's data three times as long to search; a palette
// frame such as show's gains a few percent from the deepest for twice the time.
struct FastLevel {
  std::size_t share;
  int rgbLevel, byteLevel;
};
constexpr FastLevel kFastLevels[] = {{20, 9, 7}, {8, 7, 7}, {2, 5, 6}, {1, 2, 2}};

std::vector<std::uint8_t> EncodeFast(const std::uint8_t* rgb, int width, int height,
                                     const Colours& colours) {
  Scanlines image = colours.grey ? Greyscale(rgb, width, height, colours.greyDepth)
                    : colours.fitsPalette
                        ? Indexed(rgb, width, height, ByLuminance(colours.palette))
                        : Truecolour(rgb, width, height);
  // Unfiltered rows or the minimum-sum filters, whichever the quickest level packs smaller on a
  // sample: flat drawings repeat best unfiltered, photographs and gradients filtered, and a
  // palette ordered from dark to light lets its indices predict each other too.
  Scanlines sample = SampleBands(image);
  Compressor quick(kQuickLevel);
  std::vector<std::uint8_t> plain, predicted;
  if (!quick.Zlib(FilterAll(sample, FixedFilters(sample, kNone)), plain) ||
      !quick.Zlib(FilterAll(sample, MinimumSumFilters(sample)), predicted))
    return {};
  std::vector<Filter> filters =
      predicted.size() < plain.size() ? MinimumSumFilters(image) : FixedFilters(image, kNone);
  std::vector<std::uint8_t> filtered = FilterAll(image, filters);
  const std::size_t sampleBytes = std::min(plain.size(), predicted.size());
  int level = kQuickLevel;
  for (const FastLevel& f : kFastLevels)
    if (sampleBytes * f.share <= sample.rows.size()) {
      level = image.colourType == kTruecolour ? f.rgbLevel : f.byteLevel;
      break;
    }
  std::vector<std::uint8_t> stream;
  if (!Compressor(level).Zlib(filtered, stream)) return {};
  return Assemble(width, height, image, stream);
}

// Many distinct colours for its pixels, as a photograph has and a drawing (flat colours,
// gradients, anti-aliased text) has not: more than one for every kPhotographPixelsPerColour.
bool IsPhotograph(const std::uint8_t* rgb, int width, int height) {
  constexpr std::size_t kColours = std::size_t{1} << 24;
  constexpr std::size_t kPhotographPixelsPerColour = 4;
  std::size_t pixels = static_cast<std::size_t>(width) * height;
  std::vector<bool> seen(kColours);
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    std::uint32_t colour = PixelAt(rgb + i * kRgbChannels);
    if (!seen[colour]) {
      seen[colour] = true;
      ++distinct;
    }
  }
  return distinct * kPhotographPixelsPerColour > pixels;
}

std::vector<std::uint8_t> EncodeSmallest(const std::uint8_t* rgb, int width, int height,
                                         const Colours& colours) {
  std::vector<Scanlines> images;
  if (colours.fitsPalette) {
    images.push_back(Indexed(rgb, width, height, colours.palette));
    images.push_back(Indexed(rgb, width, height, ByLuminance(colours.palette)));
  }
  if (colours.grey) images.push_back(Greyscale(rgb, width, height, colours.greyDepth));
  if (images.empty()) images.push_back(Truecolour(rgb, width, height));

  // A photograph gains next to nothing from the fixed filters and the row by row search, whose
  // trials would cost most of its preparation.
  const bool photograph = !colours.fitsPalette && !colours.grey && IsPhotograph(rgb, width, height);
  std::vector<Candidate> candidates;
  std::vector<std::uint8_t> stream;
  Compressor rank(kRankLevel), finish(kFinishLevel), lazy(kLazyFinishLevel);
  for (const Scanlines& image : images) {
    // Past a few panels' worth of data the fixed filters that seldom win and the row by row
    // search are left out.
    bool large = image.rows.size() > kAllFiltersBytes;
    std::vector<std::vector<Filter>> choices;
    for (Filter f : {kNone, kSub, kUp, kAverage, kPaeth})
      if (!photograph && (!large || f == kNone || f == kPaeth))
        choices.push_back(FixedFilters(image, f));
    const std::size_t minimumSum = choices.size();
    choices.push_back(MinimumSumFilters(image));
    choices.push_back(AdaptiveEntropyFilters(image));
    if (!large && !photograph) choices.push_back(BruteForceFilters(image));
    for (std::size_t i = 0; i < choices.size(); ++i) {
      if (choices[i].empty()) return {};
      Candidate c{&image, FilterAll(image, choices[i]), 0, i == minimumSum};
      if (!rank.Zlib(c.filtered, stream)) return {};
      c.rank = stream.size() + image.palette.size();
      candidates.push_back(std::move(c));
    }
  }
  // The cheap level ranks the candidates nearly as the strongest one would: only the best few
  // pay for the strongest.
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });
  const Candidate* winner = nullptr;
  std::vector<std::uint8_t> best;
  std::size_t bestBytes = 0;
  auto keepSmaller = [&](const Candidate& c) {
    if (!winner || stream.size() + c.image->palette.size() < bestBytes) {
      winner = &c;
      bestBytes = stream.size() + c.image->palette.size();
      best.swap(stream);
    }
  };
  const std::size_t finalists = photograph ? kPhotographFinalists : kFinalists;
  for (std::size_t i = 0; i < std::min(finalists, candidates.size()); ++i) {
    const Candidate& c = candidates[i];
    if (c.rank * 1000 > candidates[0].rank * kFinalistRankPermille) break;
    if (!finish.Zlib(c.filtered, stream)) return {};
    keepSmaller(c);
    if (!ZlibStrategy(Z_RLE, kMemoryLevel, c.filtered, stream)) return {};
    keepSmaller(c);
    // libdeflate's strongest level splits long runs of repeats into blocks worse than its lazy
    // search does: on data that packs to a small share the lazy level can win.
    if (c.rank * kLazyFinishShare <= c.filtered.size()) {
      if (!lazy.Zlib(c.filtered, stream)) return {};
      keepSmaller(c);
    }
  }
  // zlib's search without short matches can beat libdeflate's: on a photograph that matches
  // barely shrink, tried on the best candidate; on data small enough for zlib's full search,
  // on the winning image's minimum-sum rows.
  const Candidate& first = candidates[0];
  if (photograph && first.filtered.size() <= kAllFiltersBytes &&
      first.rank * kFilteredShare > first.filtered.size()) {
    if (!ZlibStrategy(Z_FILTERED, kDefaultMemoryLevel, first.filtered, stream)) return {};
    keepSmaller(first);
  }
  const Scanlines* winning = winner->image;
  for (const Candidate& c : candidates)
    if (c.minimumSum && c.image == winning && c.filtered.size() <= kFullSearchBytes) {
      if (!ZlibStrategy(Z_FILTERED, kDefaultMemoryLevel, c.filtered, stream)) return {};
      keepSmaller(c);
    }
  // Where matches save little, Huffman codes alone may spend the fewest bits: on the few
  // candidates whose bytes' entropy (what Huffman codes alone approach) is the least, in the
  // block sizes of both memory levels. A photograph, whose filtered search came before, seldom
  // gains a tenth of a percent from them for a tenth of its time.
  std::vector<std::pair<double, const Candidate*>> byEntropy;
  for (const Candidate& c : candidates)
    if (!photograph && c.filtered.size() <= kAllFiltersBytes &&
        c.rank * kHuffmanOnlyShare >= c.filtered.size())
      byEntropy.emplace_back(EntropyBits(c.filtered), &c);
  std::sort(byEntropy.begin(), byEntropy.end());
  for (std::size_t i = 0; i < std::min(kHuffmanOnlyTries, byEntropy.size()); ++i)
    for (int memoryLevel : {kDefaultMemoryLevel, kMemoryLevel}) {
      if (!ZlibStrategy(Z_HUFFMAN_ONLY, memoryLevel, byEntropy[i].second->filtered, stream))
        return {};
      keepSmaller(*byEntropy[i].second);
    }
  return Assemble(width, height, *winner->image, best);
}

}  // namespace

std::vector<std::uint8_t> EncodePngRgb(const std::uint8_t* rgb, int width, int height,
                                       PngMode mode) {
  if (!rgb || width < 1 || height < 1) return {};
  try {
    Colours colours = Analyse(rgb, static_cast<std::size_t>(width) * height);
    return mode == PngMode::Fast ? EncodeFast(rgb, width, height, colours)
                                 : EncodeSmallest(rgb, width, height, colours);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace media
