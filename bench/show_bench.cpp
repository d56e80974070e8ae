// The CPU time of one frame of klavctl show's default dashboard, its parts apart: the values it
// names, the drawing, the PNG encoding; and the bytes a frame costs on the wire, upright and
// sideways.
//   build/linux/klav_show_bench
#include <benchmark/benchmark.h>

#include <chrono>

#include "media/picture.h"
#include "media/png_budget.h"
#include "show/builtin_configs.h"
#include "show/config_file.h"
#include "show/config_names.h"
#include "show/dashboard.h"
#include "show/frame_memory.h"
#include "show/frame_values.h"
#include "show/show_run.h"

namespace {

// Full-speed USB carries the panel's 64-byte reports at one a millisecond.
constexpr double kWireBytesPerMs = 64;

struct Dashboard {
  explicit Dashboard(int direction) : system(show::SystemRootFromEnvironment()) {
    show::KeepFrameMemory();
    show::ParseConfig(show::DefaultDashboard(direction, false), {}, config);
    request = show::ValueRequest::Only(show::ValueNamesOf(config));
    width = show::DefaultWidth(direction);
    height = show::DefaultHeight(direction);
    // Rates and load come from the second sample on.
    system.Sample(std::chrono::steady_clock::now(), request);
    values = Values();
  }
  show::Values Values() {
    return show::FrameValues(system, request, nullptr, std::chrono::system_clock::now(),
                             std::chrono::steady_clock::now());
  }
  media::Picture Draw() {
    std::string problem;
    const show::Page& page = config.pages.front();
    for (std::size_t w = 0; w < page.widgets.size(); ++w)
      if (page.widgets[w].type == show::WidgetType::Graph)
        history.Record(0, w, show::ResolveNumber(page.widgets[w].value, values),
                       static_cast<std::size_t>(page.widgets[w].history));
    return painter.Paint(page, 0, values, history, width, height, problem);
  }
  show::Config config;
  show::ValueRequest request;
  show::SystemValues system;
  show::DashboardPainter painter;
  show::GraphHistory history;
  show::Values values;
  int width = 0, height = 0;
};

void Values(benchmark::State& state) {
  Dashboard dashboard(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(dashboard.Values());
}

void Drawing(benchmark::State& state) {
  Dashboard dashboard(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(dashboard.Draw());
}

void Encoding(benchmark::State& state) {
  Dashboard dashboard(static_cast<int>(state.range(0)));
  media::Picture picture = dashboard.Draw();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = media::EncodePng(picture, media::PngMode::Fast).size();
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["wire_ms"] = static_cast<double>(bytes) / kWireBytesPerMs;
}

// As show's loop pays it: the values, the drawing, and the encoding within the wire's budget.
void WholeFrame(benchmark::State& state) {
  Dashboard dashboard(static_cast<int>(state.range(0)));
  media::FrameStream stream;
  for (auto _ : state) {
    dashboard.values = dashboard.Values();
    const media::Picture picture = dashboard.Draw();
    benchmark::DoNotOptimize(media::EncodeFrameWithin(picture.rgb.data(), picture.width,
                                                      picture.height, show::kFrameBytes,
                                                      media::PngMode::Fast, stream));
  }
}

// 0: the portrait layout; 90: the landscape one.
BENCHMARK(Values)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(Drawing)->Arg(0)->Arg(90)->Unit(benchmark::kMicrosecond);
BENCHMARK(Encoding)->Arg(0)->Arg(90)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeFrame)->Arg(0)->Arg(90)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
