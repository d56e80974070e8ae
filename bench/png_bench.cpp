// The PNG encoder's two modes on the panel's 240x320 pictures of three kinds: a dashboard of
// flat colours and text (a palette fits), a chart over a gradient (too many colours for one) and
// a photograph's grain. Fast is what a screen redrawn every second pays; Smallest what an upload
// pays once; the palette reduction what a frame too large for the wire pays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "media/decode.h"
#include "media/png_budget.h"
#include "media/png_writer.h"
#include "media/quantize.h"
#include "media/text_drawing.h"

namespace {

// Synthetic pictures are built in memory as packed RGB and handed to one shared timing loop, which
// encodes them repeatedly in the chosen mode. Each picture kind is registered once per mode, so
// the two results for a kind differ only by the encoder's work. Time and encoded size are reported
// together.
constexpr int kWidth = 240, kHeight = 320;

std::vector<std::uint8_t> Dashboard(bool gradient) {
  std::vector<std::uint8_t> rgb(kWidth * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &rgb[(y * kWidth + x) * 3];
      p[0] = 16, p[1] = 24,
      p[2] = gradient ? static_cast<std::uint8_t>(40 + y * 200 / kHeight) : 48;
    }
  // The canvas draws straight into rgb's storage, so the vector must not be resized while it is in
  // use.
  media::RgbCanvas canvas{rgb.data(), kWidth, kHeight};
  media::FillRect(canvas, 0, 0, kWidth, 36, {30, 58, 95});
  media::DrawText(canvas, "CPU 42%  GPU 61C", 8, 6, 2, {255, 255, 255});
  const media::Colour bars[] = {{231, 76, 60}, {46, 204, 113}, {52, 152, 219}, {241, 196, 15}};
  // Bar 0 spans x 20 to 60 from y 240 down to 300; bar 3 spans x 176 to 216 from y 150.
  for (int i = 0; i < 4; ++i)
    media::FillRect(canvas, 20 + i * 52, 300 - (i + 2) * 30, 60 + i * 52, 300, bars[i]);
  for (int line = 0; line < 4; ++line)
    media::DrawText(canvas, "fan 1200 rpm  disk 412 MB/s", 8, 50 + line * 14, 1, {200, 200, 200});
  return rgb;
}

std::vector<std::uint8_t> Photo() {
  std::vector<std::uint8_t> rgb(kWidth * kHeight * 3);
  // The fixed seed gives the same grain on every run, which keeps times and sizes comparable.
  std::mt19937 random(1);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c)
        rgb[(y * kWidth + x) * 3 + c] =
            static_cast<std::uint8_t>((x * (c + 1) + y * (3 - c)) / 3 + random() % 24);
  return rgb;
}

// The dashboard with a band of photograph across its middle (the tests' fixture strip): a frame
// too large for the wire losslessly, which klavctl show reduces to a palette.
std::vector<std::uint8_t> PhotoDashboard() {
  std::vector<std::uint8_t> rgb = Dashboard(false);
  std::ifstream in(KLAV_FIXTURES "/photo-strip.png", std::ios::binary);
  std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  media::DecodedPicture strip;
  std::string error;
  if (media::DecodePicture(file, {kWidth * kHeight, 0}, strip, error) !=
          media::DecodeResult::Decoded ||
      strip.width != kWidth || strip.channels != 3)
    return rgb;
  constexpr int kTop = 120;
  std::copy_n(strip.pixels.data(), static_cast<std::size_t>(strip.height) * kWidth * 3,
              rgb.begin() + kTop * kWidth * 3);
  return rgb;
}

// The picture is built before the call, so its cost stays outside the timed loop.
void Encode(benchmark::State& state, const std::vector<std::uint8_t>& rgb, media::PngMode mode) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = media::EncodePngRgb(rgb.data(), kWidth, kHeight, mode).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_DashboardFast(benchmark::State& s) {
  Encode(s, Dashboard(false), media::PngMode::Fast);
}
void BM_DashboardSmallest(benchmark::State& s) {
  Encode(s, Dashboard(false), media::PngMode::Smallest);
}
void BM_GradientChartFast(benchmark::State& s) {
  Encode(s, Dashboard(true), media::PngMode::Fast);
}
void BM_GradientChartSmallest(benchmark::State& s) {
  Encode(s, Dashboard(true), media::PngMode::Smallest);
}
void BM_PhotoFast(benchmark::State& s) {
  Encode(s, Photo(), media::PngMode::Fast);
}
void BM_PhotoSmallest(benchmark::State& s) {
  Encode(s, Photo(), media::PngMode::Smallest);
}

// The palette reduction alone, and show's whole encoding of such a frame within 16 KiB.
void BM_QuantizePhotoDashboard256(benchmark::State& state) {
  std::vector<std::uint8_t> rgb = PhotoDashboard();
  for (auto _ : state)
    benchmark::DoNotOptimize(media::QuantizeRgb(rgb.data(), kWidth, kHeight, 256));
}
void BM_PhotoDashboardWithin16KiB(benchmark::State& state) {
  std::vector<std::uint8_t> rgb = PhotoDashboard();
  std::size_t bytes = 0;
  for (auto _ : state)
    bytes =
        media::EncodePngWithin(rgb.data(), kWidth, kHeight, 16 * 1024, media::PngMode::Fast).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The same frame again, as show sends it every second: the search starts where the last ended.
void BM_PhotoDashboardWithin16KiBAgain(benchmark::State& state) {
  std::vector<std::uint8_t> rgb = PhotoDashboard();
  int colours = 0;
  media::EncodePngWithin(rgb.data(), kWidth, kHeight, 16 * 1024, media::PngMode::Fast, &colours);
  for (auto _ : state) {
    int again = colours;
    benchmark::DoNotOptimize(media::EncodePngWithin(rgb.data(), kWidth, kHeight, 16 * 1024,
                                                    media::PngMode::Fast, &again));
  }
  state.counters["colours"] = colours;
}

// A stream of such frames as show encodes them, a line of text changing at every frame.
void BM_PhotoDashboardStream(benchmark::State& state) {
  std::vector<std::uint8_t> frames[2] = {PhotoDashboard(), PhotoDashboard()};
  media::RgbCanvas canvas{frames[1].data(), kWidth, kHeight};
  media::DrawText(canvas, "CPU 43%  GPU 62C", 8, 6, 2, {255, 255, 255});
  media::FrameStream stream;
  std::size_t frame = 0, bytes = 0;
  for (auto _ : state)
    bytes = media::EncodeFrameWithin(frames[frame++ % 2].data(), kWidth, kHeight, 16 * 1024,
                                     media::PngMode::Fast, stream)
                .size();
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_QuantizePhotoDashboard256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoDashboardWithin16KiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoDashboardWithin16KiBAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoDashboardStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DashboardFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DashboardSmallest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientChartFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientChartSmallest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoSmallest)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it stands outside the unnamed namespace.
BENCHMARK_MAIN();
