// The simulated library for host developers: every export of the real library, over a bus with
// one simulated panel attached, set up from the environment when the library loads.
//
//   KLAV_SIM_MODEL      vendor and product ID of the panel, "7E1A:3C52" (the default)
//   KLAV_SIM_INFO_WORD  its information word (default 24: firmware with dynamic mode)
//   KLAV_SIM_DIR        a folder where the panel keeps its state, its stored files and a
//                       picture of its screen, so that successive processes see one panel
//   KLAV_SIM_SCREEN     "live": that picture is drawn after every change too, not only when a
//                       host stops or a load finds it stale
//
// A host stops when it closes its last handle on the panel, or when the library unloads with
// the panel still open: on Linux when the process ends normally (the library is never
// unloaded before), on Windows when the host frees the library. A Windows process that ends
// with the library loaded has had its other threads stopped wherever they were, holding what
// they held: then nothing is drawn, and the next load draws the stale screen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "media/folder_access.h"
#include "sim/folder_names.h"
#include "sim/panel.h"
#include "sim/panel_folder.h"

namespace sim {
namespace {

constexpr std::uint16_t kDefaultVendor = 0x7E1A;
constexpr std::uint16_t kDefaultProduct = 0x3C52;
constexpr char kScreenVariable[] = "KLAV_SIM_SCREEN";
constexpr char kLiveScreen[] = "live";

PanelFolder::Screen ScreenDrawing() {
  const char* value = std::getenv(kScreenVariable);
  if (!value || !*value) return PanelFolder::Screen::OnDemand;
  if (std::strcmp(value, kLiveScreen) == 0) return PanelFolder::Screen::Live;
  std::fprintf(stderr,
               "klav_sim: %s=%s is not \"%s\": screen.png is drawn when a host stops, not after "
               "every change\n",
               kScreenVariable, value, kLiveScreen);
  return PanelFolder::Screen::OnDemand;
}

void ParseModel(const char* text, std::uint16_t& vendor, std::uint16_t& product) {
  unsigned v = 0, p = 0;
  if (text && std::sscanf(text, "%x:%x", &v, &p) == 2 && v <= 0xFFFF && p <= 0xFFFF) {
    vendor = static_cast<std::uint16_t>(v);
    product = static_cast<std::uint16_t>(p);
  }
}

struct SimulatedSystem {
  // Runs while the library loads: nothing may escape it, or the host aborts before main. (A
  // handler around a constructor's body would rethrow at its end, so the work has its own.)
  SimulatedSystem() noexcept {
    try {
      Attach();
    } catch (const std::exception& failure) {
      Detach(failure.what());
    } catch (...) {
      Detach("an unknown failure");
    }
  }

  void Attach() {
    SetRealTime(true);
    SetLogging(false);
    std::uint16_t vendor = kDefaultVendor, product = kDefaultProduct;
    ParseModel(std::getenv("KLAV_SIM_MODEL"), vendor, product);
    auto panel = std::make_shared<PanelDevice>();
    if (const char* info = std::getenv("KLAV_SIM_INFO_WORD"))
      panel->infoWord = static_cast<std::uint32_t>(std::strtoul(info, nullptr, 0));

    const char* dir = std::getenv(kFolderVariable);
    if (dir && *dir) {
      // Made absolute now: a host that changes its working directory keeps its folder.
      std::error_code error;
      std::filesystem::path folderPath = std::filesystem::absolute(dir, error);
      std::string reason = error ? "cannot be found: " + error.message() : std::string();
      if (!error) folder = PanelFolder::Open(folderPath, *panel, ScreenDrawing(), reason);
      // A panel that would lose what it is sent is no panel: the host finds none.
      if (!folder) {
        std::fprintf(stderr, "klav_sim: no panel attached: the folder %s %s\n", dir,
                     reason.c_str());
        return;
      }
      panel->store = folder.get();
      std::string shared = media::OthersMayChange(folderPath);
      if (!shared.empty())
        std::fprintf(stderr,
                     "klav_sim: the folder %s %s: another user can replace or read what the "
                     "panel stores there; use a folder of your own\n",
                     dir, shared.c_str());
    }
    AttachPanel(vendor, product, std::move(panel));
  }

  void Detach(const char* reason) {
    folder.reset();
    std::fprintf(stderr, "klav_sim: no panel attached: %s\n", reason);
  }

  // The library unloads: a host that still holds the panel stops. Another thread inside a call
  // holds the bus and may never return from it; the screen then stays stale.
  void Unload(bool mayRunPrograms) const noexcept {
    try {
      if (folder) TryOnBus([&] { folder->DrawStaleScreen(mayRunPrograms); });
    } catch (...) {
    }
  }

#ifndef _WIN32
  ~SimulatedSystem() {
    Unload(true);
  }
#endif

  std::unique_ptr<PanelFolder> folder;
};

const SimulatedSystem gSystem;

}  // namespace
}  // namespace sim

#ifdef _WIN32
// Runs before the run time destroys gSystem. A host that frees the library holds the loader
// lock, under which no program may be started; a process that ends (`reserved` set) may have had
// a thread stopped inside the heap or the bus, so nothing is done then.
extern "C" __attribute__((stdcall)) int DllMain(void* /*instance*/, std::uint32_t reason,
                                                void* reserved) {
  constexpr std::uint32_t kProcessDetach = 0;
  if (reason == kProcessDetach && !reserved) sim::gSystem.Unload(false);
  return 1;
}
#endif
