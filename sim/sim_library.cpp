// The simulated library for host developers: every export of the real library, over a bus with
// one simulated panel attached, set up from the environment when the library loads.
//
//   KLAV_SIM_MODEL      vendor and product ID of the panel, "7E1A:3C52" (the default)
//   KLAV_SIM_INFO_WORD  its information word (default 24: firmware with dynamic mode)
//   KLAV_SIM_DIR        a folder where the panel keeps its state and its stored files, so that
//                       successive processes see one panel
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/panel.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

constexpr char kStateFile[] = "panel-state.txt";
constexpr std::uint16_t kDefaultVendor = 0x7E1A;
constexpr std::uint16_t kDefaultProduct = 0x3C52;

// A device file name comes from the host: it lands in the folder only as a plain file name.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

void SaveState(const fs::path& folder, const PanelDevice& panel) {
  std::ofstream out(folder / kStateFile, std::ios::trunc);
  out << "direction " << panel.direction << "\n"
      << "sync-mode " << panel.syncMode << "\n"
      << "display-mode " << (panel.displayMode == DisplayMode::Dynamic ? "dynamic" : "image")
      << "\n"
      << "image-position " << panel.imagePosition << "\n";
}

void LoadState(const fs::path& folder, PanelDevice& panel) {
  std::ifstream in(folder / kStateFile);
  std::string key, value;
  while (in >> key >> value) {
    auto number = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    if (key == "direction") panel.direction = number;
    if (key == "sync-mode") panel.syncMode = number;
    if (key == "display-mode")
      panel.displayMode = value == "dynamic" ? DisplayMode::Dynamic : DisplayMode::Image;
    if (key == "image-position") panel.imagePosition = number;
  }
}

void StoreFile(const fs::path& folder, const std::string& name,
               const std::vector<std::uint8_t>& bytes) {
  if (!IsPlainFileName(name)) return;
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void ParseModel(const char* text, std::uint16_t& vendor, std::uint16_t& product) {
  unsigned v = 0, p = 0;
  if (text && std::sscanf(text, "%x:%x", &v, &p) == 2 && v <= 0xFFFF && p <= 0xFFFF) {
    vendor = static_cast<std::uint16_t>(v);
    product = static_cast<std::uint16_t>(p);
  }
}

struct SimulatedSystem {
  SimulatedSystem() {
    SetRealTime(true);
    SetLogging(false);
    std::uint16_t vendor = kDefaultVendor, product = kDefaultProduct;
    ParseModel(std::getenv("KLAV_SIM_MODEL"), vendor, product);
    AttachedPanel attached = AttachPanel(vendor, product);
    PanelDevice& panel = *attached.panel;
    if (const char* info = std::getenv("KLAV_SIM_INFO_WORD"))
      panel.infoWord = static_cast<std::uint32_t>(std::strtoul(info, nullptr, 0));

    const char* dir = std::getenv("KLAV_SIM_DIR");
    if (!dir || !*dir) return;
    fs::path folder(dir);
    std::error_code error;
    fs::create_directories(folder, error);
    LoadState(folder, panel);
    panel.onStateChange = [folder](const PanelDevice& p) { SaveState(folder, p); };
    panel.onFileStored = [folder](const std::string& name, const std::vector<std::uint8_t>& b) {
      StoreFile(folder, name, b);
    };
  }
};

const SimulatedSystem gSystem;

}  // namespace
}  // namespace sim
