// The command path and the upload stream over the simulated panel, with the call log off so
// that the library's own work is what is measured.
#include <benchmark/benchmark.h>

#include <vector>

#include "klav.h"
#include "panel/transport.h"
#include "sim/panel.h"
#include "transfer/file_upload.h"

namespace {

void OpenSimulatedPanel() {
  sim::Reset();
  sim::SetLogging(false);
  sim::AttachPanel();
  InitDevice_K915();
}

void BM_SendCommand(benchmark::State& state) {
  OpenSimulatedPanel();
  const std::uint8_t payload[4] = {90, 0, 0, 0};
  for (auto _ : state)
    benchmark::DoNotOptimize(panel::SendCommand(panel::gPanelState, 0x1A, 4, payload, 4));
  CloseDevice_K915();
}
BENCHMARK(BM_SendCommand);

void BM_GetDeviceInfo(benchmark::State& state) {
  OpenSimulatedPanel();
  std::uint32_t w[5];
  for (auto _ : state) benchmark::DoNotOptimize(GetDeviceInfo(&w[0], &w[1], &w[2], &w[3], &w[4]));
  CloseDevice_K915();
}
BENCHMARK(BM_GetDeviceInfo);

void BM_StreamFile(benchmark::State& state) {
  OpenSimulatedPanel();
  std::vector<std::uint8_t> file(static_cast<std::size_t>(state.range(0)), 0x5A);
  for (auto _ : state)
    benchmark::DoNotOptimize(transfer::StreamFile(panel::gPanelState, "M7-S0-O-R0.png", file.data(),
                                                  static_cast<std::uint32_t>(file.size())));
  state.SetBytesProcessed(state.iterations() * state.range(0));
  CloseDevice_K915();
}
BENCHMARK(BM_StreamFile)->Arg(230 * 1024)->Arg(3 << 20);

}  // namespace

BENCHMARK_MAIN();
