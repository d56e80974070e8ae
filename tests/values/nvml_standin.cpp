// A stand-in for NVIDIA's management library with fixed answers, built under the library's
// own file name so that the values' loading code opens it as it would open the driver's.
// KLAV_NVML_STANDIN chooses what it answers: "cards" (two cards, the second answering "not
// supported" for its fan and power), "none" (no card); anything else fails to initialise, as
// the library does without a driver.
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#define STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr int kSuccess = 0;
constexpr int kInvalidArgument = 2;
constexpr int kNotSupported = 3;
constexpr int kDriverNotLoaded = 9;

struct Card {
  const char* name;
  unsigned int bus;
  unsigned int busy;
  unsigned int celsius;
  unsigned long long total;
  unsigned long long used;
  unsigned int megahertz;
  int milliwatts;  // below 0: not supported
  int fan;         // below 0: not supported
};

// Listed out of PCI order: the values number them by their bus.
constexpr Card kCards[] = {
    {"Stand-in Card B", 0x65, 3, 41, 4ull << 30, 1ull << 30, 300, -1, -1},
    {"Stand-in Card A", 0x01, 37, 64, 8ull << 30, 2ull << 30, 1800, 215500, 45},
};

bool Answers(const char* mode) {
  const char* chosen = std::getenv("KLAV_NVML_STANDIN");
  return chosen != nullptr && std::strcmp(chosen, mode) == 0;
}

const Card* Find(const void* device) {
  for (const Card& card : kCards) {
    if (device == &card) return &card;
  }
  return nullptr;
}

}  // namespace

STANDIN_EXPORT int nvmlInit_v2() {
  return Answers("cards") || Answers("none") ? kSuccess : kDriverNotLoaded;
}

STANDIN_EXPORT int nvmlShutdown() {
  return kSuccess;
}

STANDIN_EXPORT int nvmlDeviceGetCount_v2(unsigned int* count) {
  *count = Answers("cards") ? sizeof kCards / sizeof kCards[0] : 0;
  return kSuccess;
}

STANDIN_EXPORT int nvmlDeviceGetHandleByIndex_v2(unsigned int index, const void** device) {
  if (!Answers("cards") || index >= sizeof kCards / sizeof kCards[0]) return kInvalidArgument;
  *device = &kCards[index];
  return kSuccess;
}

STANDIN_EXPORT int nvmlDeviceGetName(const void* device, char* name, unsigned int length) {
  const Card* card = Find(device);
  if (!card || length <= std::strlen(card->name)) return kInvalidArgument;
  std::strcpy(name, card->name);
  return kSuccess;
}

struct PciInfo {
  char busIdLegacy[16];
  unsigned int domain;
  unsigned int bus;
  unsigned int device;
  unsigned int pciDeviceId;
  unsigned int pciSubSystemId;
  char busId[32];
};

STANDIN_EXPORT int nvmlDeviceGetPciInfo_v3(const void* device, PciInfo* info) {
  const Card* card = Find(device);
  if (!card) return kInvalidArgument;
  std::memset(info, 0, sizeof *info);
  info->bus = card->bus;
  return kSuccess;
}

STANDIN_EXPORT int nvmlDeviceGetUtilizationRates(const void* device, unsigned int* rates) {
  const Card* card = Find(device);
  if (!card) return kInvalidArgument;
  rates[0] = card->busy;
  rates[1] = 0;
  return kSuccess;
}

STANDIN_EXPORT int nvmlDeviceGetTemperature(const void* device, int sensor, unsigned int* celsius) {
  const Card* card = Find(device);
  if (!card || sensor != 0) return kInvalidArgument;
  *celsius = card->celsius;
  return kSuccess;
}

STANDIN_EXPORT int nvmlDeviceGetMemoryInfo(const void* device, unsigned long long* memory) {
  const Card* card = Find(device);
  if (!card) return kInvalidArgument;
  memory[0] = card->total;
  memory[1] = card->total - card->used;
  memory[2] = card->used;
  return kSuccess;
}

STANDIN_EXPORT int nvmlDeviceGetClockInfo(const void* device, int type, unsigned int* megahertz) {
  const Card* card = Find(device);
  if (!card || type != 0) return kInvalidArgument;
  *megahertz = card->megahertz;
  return kSuccess;
}

STANDIN_EXPORT int nvmlDeviceGetPowerUsage(const void* device, unsigned int* milliwatts) {
  const Card* card = Find(device);
  if (!card) return kInvalidArgument;
  if (card->milliwatts < 0) return kNotSupported;
  *milliwatts = static_cast<unsigned int>(card->milliwatts);
  return kSuccess;
}

STANDIN_EXPORT int nvmlDeviceGetFanSpeed(const void* device, unsigned int* percent) {
  const Card* card = Find(device);
  if (!card) return kInvalidArgument;
  if (card->fan < 0) return kNotSupported;
  *percent = static_cast<unsigned int>(card->fan);
  return kSuccess;
}
