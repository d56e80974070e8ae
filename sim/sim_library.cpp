// The simulated library for host developers: every export of the real library, over a bus with
// one simulated panel attached, set up from the environment when the library loads.
//
//   KLAV_SIM_MODEL      vendor and product ID of the panel, "7E1A:3C52" (the default)
//   KLAV_SIM_INFO_WORD  its information word (default 24: firmware with dynamic mode)
//   KLAV_SIM_DIR        a folder where the panel keeps its state, its stored files and a
//                       picture of its screen, so that successive processes see one panel
#include <cstdio>
#include <cstdlib>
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
      if (!error) folder = PanelFolder::Open(folderPath, *panel, reason);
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

  std::unique_ptr<PanelFolder> folder;
};

const SimulatedSystem gSystem;

}  // namespace
}  // namespace sim
