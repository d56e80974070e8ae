// The long run: panel commands, uploads and device lists by the hundred thousand over the
// simulated panel, with resident memory, open simulated handles and the path table's size
// sampled at the start and every 10% of each phase. Nothing but the path table may grow, and it
// only with the distinct paths it has seen. The simulated platform keeps virtual time, so the
// pauses of the protocol cost nothing, and its call log is off.
//
//   klav_soak [SCALE]   SCALE divides every count (default 1: the full run)
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hid/path_table.h"
#include "klav.h"
#include "sim/panel.h"
#include "sim/sim.h"

namespace {

constexpr int kSamples = 10;
constexpr std::size_t kUploadBytes = 230 * 1024;
constexpr std::uint16_t kVendor = 0x7e1a;
constexpr std::uint16_t kListedProduct = 0x6000;
constexpr int kFixedDevices = 16;
constexpr int kComingDevices = 8;

struct Sample {
  long heapBytes;
  long residentKiB;
  std::size_t openHandles;
  std::size_t pathTable;
};

// Anonymous resident memory (heap, stacks): the code pages a phase first touches do not count.
long ResidentAnonymousKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long kib = 0;
  while (status >> key)
    if (key == "RssAnon:" && status >> kib) return kib;
  return 0;
}

// Bytes the allocator has handed out and not had back, mapped blocks included: a leak shows here
// to the byte, where resident memory moves by pages.
long HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return static_cast<long>(info.uordblks + info.hblkhd);
}

Sample Take() {
  long heap = HeapInUse();
  return {heap, ResidentAnonymousKiB(), sim::OpenFiles().size() + sim::OpenLists(),
          hid::KeptPaths()};
}

// Runs `step` `count` times, sampling before the first and after every tenth; false when a step
// failed or simulated handles were left open. The first tenth takes the phase's working set, so
// the growth from 10% on is the one that must be zero.
bool Phase(const char* name, long count, const std::function<bool(long)>& step) {
  std::printf("\n%s: %ld\n%8s %12s %13s %13s %11s\n", name, count, "done", "heap bytes",
              "anon RSS KiB", "open handles", "path table");
  std::vector<Sample> samples;
  samples.reserve(kSamples + 1);
  auto sample = [&](int percent) {
    samples.push_back(Take());
    const Sample& s = samples.back();
    std::printf("%7d%% %12ld %13ld %13zu %11zu\n", percent, s.heapBytes, s.residentKiB,
                s.openHandles, s.pathTable);
  };
  long failures = 0;
  auto start = std::chrono::steady_clock::now();
  sample(0);
  for (int tenth = 1; tenth <= kSamples; ++tenth) {
    for (long i = count * (tenth - 1) / kSamples; i < count * tenth / kSamples; ++i)
      failures += step(i) ? 0 : 1;
    sample(tenth * 10);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto growth = [&](const char* from, const Sample& first) {
    const Sample& last = samples.back();
    std::printf(
        "growth from %-4s heap %+ld bytes, anon RSS %+ld KiB, open handles %+ld, "
        "path table %+ld\n",
        from, last.heapBytes - first.heapBytes, last.residentKiB - first.residentKiB,
        static_cast<long>(last.openHandles) - static_cast<long>(first.openHandles),
        static_cast<long>(last.pathTable) - static_cast<long>(first.pathTable));
  };
  growth("0%:", samples.front());
  growth("10%:", samples[1]);
  std::printf("%ld failed; %.2f s\n", failures, seconds);
  return failures == 0 && samples.back().openHandles == samples.front().openHandles;
}

bool PanelCommand(long i) {
  static const std::uint8_t message[] = "soak";
  std::uint32_t words[5];
  std::uint8_t first, second, third, area[16];
  std::int32_t syncMode = 0;
  ScreenInfo screen;
  switch (i % 10) {
    case 0:
      return SetLcmDir(90) == 1;
    case 1:
      return GetDeviceInfo(&words[0], &words[1], &words[2], &words[3], &words[4]) == 1;
    case 2:
      return GetDisplayMode(7, &first, &second, &third, area) >= 0 && first == 1;
    case 3:
      return SetSyncMode(2) == 1;
    case 4:
      return SwitchMode_Dynamic() == 1;
    case 5:
      return SendHostMsg(message, sizeof message) == 1;
    case 6:
      return SetLcmDir(0) == 1;
    case 7:
      return KLAV_GetSyncMode(&syncMode, 0) == Success && syncMode == 2;
    case 8:
      return KLAV_SetDirection(180, 0) == Success;
    default:
      return KLAV_GetScreenInfo(&screen, 0) == Success;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long scale = argc > 1 ? std::max(1L, std::strtol(argv[1], nullptr, 10)) : 1;
  auto start = std::chrono::steady_clock::now();
  bool held = true;

  sim::Reset();
  sim::SetLogging(false);
  sim::AttachedPanel panel = sim::AttachPanel();
  std::uint32_t count = 0;
  if (KLAV_InitDevice(&count) != Success || KLAV_SwitchMode_Dynamic(0) != Success) {
    std::fprintf(stderr, "the simulated panel did not open\n");
    return 1;
  }
  held &= Phase("panel commands", 100000 / scale, PanelCommand);

  std::vector<std::uint8_t> picture(kUploadBytes);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 131);
  auto file = std::filesystem::temp_directory_path() / ("klav-soak-" + std::to_string(getpid()));
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(picture.data()), kUploadBytes);
  held &= Phase("uploads of 230 KiB, from memory and from a file", 1000 / scale, [&](long i) {
    if (i % 2 == 0) return KLAV_UploadImage_Dynamic(picture.data(), kUploadBytes, 0) == Success;
    return UploadImage_Dynamic_byString(file.string(), 0) == 1;
  });
  std::filesystem::remove(file);
  held &= panel.panel->storage.at("M7-S0-O-R0.png") == picture;
  KLAV_CloseDevice();

  std::vector<const klav_wchar*> paths(128);
  for (int i = 0; i < kFixedDevices; ++i) sim::AttachHid(kVendor, kListedProduct, 0, i);
  held &= Phase("device lists over a fixed set", 100000 / scale,
                [&](long) { return GetConnectedHidDevices(paths.data()) == 1; });

  std::vector<std::optional<std::size_t>> coming(kComingDevices);
  held &= Phase("device lists while devices come and go", 10000 / scale, [&](long i) {
    auto& slot = coming[i % kComingDevices];
    if (slot) {
      sim::Detach(*slot);
      slot.reset();
    } else {
      slot = sim::AttachHid(kVendor,
                            static_cast<std::uint16_t>(kListedProduct + 1 + i % kComingDevices), 1);
    }
    return GetConnectedHidDevices(paths.data()) == 1;
  });

  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::size_t distinct = 1 + kFixedDevices + kComingDevices;
  std::printf("\ndistinct paths listed: %zu; path table: %zu; total %.2f s\n", distinct,
              hid::KeptPaths(), seconds);
  held &= hid::KeptPaths() == distinct;
  return held ? 0 : 1;
}
