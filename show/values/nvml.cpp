// The few NVML calls the figures need, declared from NVML's public API reference.
#include "show/values/nvml.h"

#include <cstdlib>
#include <string>

#include "show/values/name_part.h"
#include "show/values/shared_library.h"

namespace show {

namespace {

using Return = int;  // nvmlReturn_t
constexpr Return kSuccess = 0;
// Left incomplete on purpose: a device is only an opaque pointer that the library hands out and
// takes back.
struct DeviceRecord;
using Device = DeviceRecord*;  // nvmlDevice_t
struct Utilization {           // nvmlUtilization_t
  unsigned int gpu;
  unsigned int memory;
};
struct Memory {  // nvmlMemory_t
  unsigned long long total;
  unsigned long long free;
  unsigned long long used;
};
// The library writes straight into this struct, so the order, types and array sizes of the fields
// must match its own layout. The functions are looked up by name at run time, so the compiler
// cannot catch a mismatch here.
struct PciInfo {  // nvmlPciInfo_t, as nvmlDeviceGetPciInfo_v3 fills it
  char busIdLegacy[16];
  unsigned int domain;
  unsigned int bus;
  unsigned int device;
  unsigned int pciDeviceId;
  unsigned int pciSubSystemId;
  char busId[32];
};
constexpr unsigned int kNameLength = 96;  // NVML_DEVICE_NAME_V2_BUFFER_SIZE
constexpr int kTemperatureGpu = 0;        // NVML_TEMPERATURE_GPU
constexpr int kClockGraphics = 0;         // NVML_CLOCK_GRAPHICS
constexpr double kMilliPerUnit = 1000.0;
constexpr double kPercent = 100.0;

std::vector<std::string> LibraryNames() {
#ifdef _WIN32
  // The driver puts it in the system folder; older drivers in their own program folder.
  std::vector<std::string> names = {"nvml.dll"};
  if (const char* programs = std::getenv("ProgramW6432")) {
    names.push_back(std::string(programs) + "\\NVIDIA Corporation\\NVSMI\\nvml.dll");
  }
  return names;
#else
  return {"libnvidia-ml.so.1"};
#endif
}

// The cast is unchecked: `Function` must repeat the library's signature exactly, or the call
// through it is undefined behaviour.
template <typename Function>
Function Find(const SharedLibrary& library, const char* name) {
  return reinterpret_cast<Function>(library.Find(name));
}

}  // namespace

// The loaded library together with its entry points. The pointers lead into `file`, so they are
// good only while it stays open; members are destroyed after the destructor's body, which lets the
// shutdown call run before the file goes.
struct Nvml::Library {
  std::unique_ptr<SharedLibrary> file;
  Return (*shutdown)() = nullptr;
  Return (*count)(unsigned int*) = nullptr;
  Return (*handle)(unsigned int, Device*) = nullptr;
  Return (*name)(Device, char*, unsigned int) = nullptr;
  Return (*utilization)(Device, Utilization*) = nullptr;
  Return (*temperature)(Device, int, unsigned int*) = nullptr;
  Return (*memory)(Device, Memory*) = nullptr;
  Return (*clock)(Device, int, unsigned int*) = nullptr;
  Return (*power)(Device, unsigned int*) = nullptr;
  Return (*fan)(Device, unsigned int*) = nullptr;
  Return (*pci)(Device, PciInfo*) = nullptr;

  ~Library() {
    // Null until initialisation has succeeded, so a half-built object dropped by Open() never
    // shuts down what it did not start.
    if (shutdown) shutdown();
  }

  // The library with every call the figures use, initialised; nothing without one of them.
  static std::unique_ptr<Library> Open() {
    auto library = std::make_unique<Library>();
    library->file = SharedLibrary::Open(LibraryNames());
    if (!library->file) return nullptr;
    const SharedLibrary& file = *library->file;
    const auto init = Find<Return (*)()>(file, "nvmlInit_v2");
    library->count = Find<decltype(count)>(file, "nvmlDeviceGetCount_v2");
    library->handle = Find<decltype(handle)>(file, "nvmlDeviceGetHandleByIndex_v2");
    library->name = Find<decltype(name)>(file, "nvmlDeviceGetName");
    library->utilization = Find<decltype(utilization)>(file, "nvmlDeviceGetUtilizationRates");
    library->temperature = Find<decltype(temperature)>(file, "nvmlDeviceGetTemperature");
    library->memory = Find<decltype(memory)>(file, "nvmlDeviceGetMemoryInfo");
    library->clock = Find<decltype(clock)>(file, "nvmlDeviceGetClockInfo");
    library->power = Find<decltype(power)>(file, "nvmlDeviceGetPowerUsage");
    library->fan = Find<decltype(fan)>(file, "nvmlDeviceGetFanSpeed");
    library->pci = Find<decltype(pci)>(file, "nvmlDeviceGetPciInfo_v3");
    const auto shutdown = Find<Return (*)()>(file, "nvmlShutdown");
    // All or nothing: Card() and Read() call these pointers without testing them.
    if (!init || !shutdown || !library->count || !library->handle || !library->name ||
        !library->utilization || !library->temperature || !library->memory || !library->clock ||
        !library->power || !library->fan || !library->pci) {
      return nullptr;
    }
    if (init() != kSuccess) return nullptr;
    // Set only now, because from here on each successful init needs its matching shutdown.
    library->shutdown = shutdown;
    return library;
  }

  // Asks for each figure separately, so one refused call leaves out its own entries and the rest
  // still come through. `device` must come from this library's `handle`, and `index` is stored as
  // given.
  GpuFigures Card(unsigned int index, Device device) const {
    GpuFigures card{{}, index, {}};
    Values& figures = card.figures;
    if (PciInfo info{}; pci(device, &info) == kSuccess) {
      // PciInfo has no field for the PCI function, so 0 is passed for it.
      card.bus = PciAddress(info.domain, info.bus, info.device, 0);
    }
    if (char text[kNameLength] = {}; name(device, text, kNameLength) == kSuccess) {
      // Ends the text even if the call filled the whole buffer; NamePart reads it as a C string.
      text[kNameLength - 1] = '\0';
      figures["name"] = Text(NamePart(text, true));
    }
    if (Utilization busy{}; utilization(device, &busy) == kSuccess) {
      figures["percent"] = Number(busy.gpu, kUnitPercent);
    }
    if (unsigned int celsius = 0; temperature(device, kTemperatureGpu, &celsius) == kSuccess) {
      figures["temp"] = Number(celsius, kUnitCelsius);
    }
    if (Memory bytes{}; memory(device, &bytes) == kSuccess) {
      figures["mem.used"] = Number(static_cast<double>(bytes.used), kUnitBytes);
      figures["mem.total"] = Number(static_cast<double>(bytes.total), kUnitBytes);
      // Gets nothing but the map, so the used and total entries have to be stored before it.
      AddMemoryShare(figures);
    }
    if (unsigned int megahertz = 0; clock(device, kClockGraphics, &megahertz) == kSuccess) {
      figures["clock"] = Number(megahertz, kUnitMegahertz);
    }
    if (unsigned int milliwatts = 0; power(device, &milliwatts) == kSuccess) {
      // The divisor is a double, which keeps the fraction: 65500 milliwatts become 65.5 watts.
      figures["power"] = Number(milliwatts / kMilliPerUnit, kUnitWatts);
    }
    // A reading above 100 is dropped rather than clamped, so the fan figure is then missing.
    if (unsigned int percent = 0; fan(device, &percent) == kSuccess && percent <= kPercent) {
      figures["fan"] = Number(percent, kUnitPercent);
    }
    return card;
  }
};

// Both are defined here and not in the header because unique_ptr needs the complete Library type
// to destroy it.
Nvml::Nvml() = default;
Nvml::~Nvml() = default;

// Opens the library on the first call and keeps it for the life of the object. An empty result
// stands for a library that did not open, a failed count or no cards alike.
std::vector<GpuFigures> Nvml::Read() {
  if (!tried_) {
    // Marks the attempt, not its success: after a failure later calls return at once instead of
    // searching for the library at every sample.
    tried_ = true;
    library_ = Library::Open();
  }
  std::vector<GpuFigures> cards;
  if (!library_) return cards;
  unsigned int count = 0;
  if (library_->count(&count) != kSuccess) return cards;
  for (unsigned int index = 0; index < count; ++index) {
    Device device = nullptr;
    // A card without a handle is skipped and the others keep their own index: if card 1 of three
    // fails, the result holds indices 0 and 2.
    if (library_->handle(index, &device) != kSuccess) continue;
    cards.push_back(library_->Card(index, device));
  }
  return cards;
}

}  // namespace show
