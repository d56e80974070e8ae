// What the drivers of graphics cards give under /sys/class/drm: amdgpu's busy share, memory,
// clock and power; Intel's (i915, xe) busy share from the idle residency, clock and
// temperature. NVIDIA's cards are NVML's.
#include <algorithm>

#include "show/values/bounded_file.h"
#include "show/values/linux_sources.h"
#include "show/values/name_part.h"
#include "show/values/text_scan.h"

namespace show {

namespace {

constexpr double kPercent = 100.0;
constexpr double kMilliPerUnit = 1000.0;
constexpr double kMicroPerUnit = 1e6;
constexpr double kHertzPerMegahertz = 1e6;
constexpr double kFullPwm = 255.0;
constexpr std::string_view kNvidiaDriver = "nvidia";

// An attribute the driver offers, as a number: nothing where it offers it but gives no
// reading, no entry where it does not offer it at all.
std::optional<std::optional<double>> Offered(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return std::nullopt;
  const std::optional<std::string> text = ReadAttribute(file);
  if (!text) return std::optional<double>{};
  const std::optional<std::int64_t> number = ParseSigned(*text);
  if (!number) return std::optional<double>{};
  return std::optional<double>{static_cast<double>(*number)};
}

// The figure `name` from the first of `files` the driver offers, divided by `scale`.
void Offer(Values& figures, const std::string& name,
           std::initializer_list<std::filesystem::path> files, double scale, const char* unit) {
  for (const std::filesystem::path& file : files) {
    std::optional<std::optional<double>> number = Offered(file);
    if (!number) continue;
    if (*number) **number /= scale;
    figures[name] = Number(*number, unit);
    return;
  }
}

// The card's hwmon chip, where its driver has one.
std::optional<std::filesystem::path> CardChip(const std::filesystem::path& device) {
  const std::vector<std::filesystem::path> chips = ListFolder(device / "hwmon");
  if (chips.empty()) return std::nullopt;
  return chips.front();
}

void AddChipFigures(const std::filesystem::path& device, Values& figures) {
  const std::optional<std::filesystem::path> chip = CardChip(device);
  if (!chip) return;
  // The first temperature is the edge sensor on the cards that have several.
  Offer(figures, "temp", {*chip / "temp1_input"}, kMilliPerUnit, kUnitCelsius);
  Offer(figures, "clock", {*chip / "freq1_input"}, kHertzPerMegahertz, kUnitMegahertz);
  Offer(figures, "power", {*chip / "power1_average", *chip / "power1_input"}, kMicroPerUnit,
        kUnitWatts);
  Offer(figures, "fan", {*chip / "pwm1"}, kFullPwm / kPercent, kUnitPercent);
}

void AddAmdFigures(const std::filesystem::path& device, Values& figures) {
  Offer(figures, "percent", {device / "gpu_busy_percent"}, 1.0, kUnitPercent);
  Offer(figures, "mem.used", {device / "mem_info_vram_used"}, 1.0, kUnitBytes);
  Offer(figures, "mem.total", {device / "mem_info_vram_total"}, 1.0, kUnitBytes);
  AddMemoryShare(figures);
  AddChipFigures(device, figures);
}

// Intel's cards say how long the graphics engine slept; the busy share is the rest of the time
// between two samples.
void AddIntelFigures(const std::filesystem::path& card, const std::filesystem::path& device,
                     bool xe, const std::string& key, GpuIdle& idle,
                     std::chrono::steady_clock::time_point now, Values& figures) {
  const std::filesystem::path gt = xe ? device / "tile0" / "gt0" : card / "gt" / "gt0";
  std::filesystem::path residency = gt / "rc6_residency_ms";
  if (xe) {
    residency = gt / "gtidle" / "idle_residency_ms";
  } else if (std::error_code error; !std::filesystem::exists(residency, error)) {
    residency = card / "power" / "rc6_residency_ms";  // kernels before 5.17
  }
  const std::optional<std::optional<double>> slept = Offered(residency);
  if (slept) figures["percent"] = Number(idle.Busy(key, *slept, now), kUnitPercent);
  if (xe) {
    Offer(figures, "clock", {gt / "freq0" / "act_freq"}, 1.0, kUnitMegahertz);
  } else {
    Offer(figures, "clock", {gt / "rps_act_freq_mhz", card / "gt_act_freq_mhz"}, 1.0,
          kUnitMegahertz);
  }
  const std::optional<std::filesystem::path> chip = CardChip(device);
  if (chip) {
    for (const std::filesystem::path& entry : ListFolder(*chip)) {
      const std::string file = entry.filename().string();
      if (!file.starts_with("temp") || !file.ends_with("_input")) continue;
      Offer(figures, "temp", {entry}, kMilliPerUnit, kUnitCelsius);
      break;
    }
  }
}

std::string FolderName(const std::filesystem::path& link) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(link, error);
  return error ? std::string() : target.filename().string();
}

}  // namespace

std::optional<double> GpuIdle::Busy(const std::string& card, std::optional<double> sleptMs,
                                    std::chrono::steady_clock::time_point now) {
  std::optional<double> busy;
  const auto before = previous_.find(card);
  if (sleptMs && before != previous_.end()) {
    const double elapsedMs =
        std::chrono::duration<double, std::milli>(now - before->second.at).count();
    const double slept = *sleptMs - before->second.sleptMs;
    if (elapsedMs > 0 && slept >= 0)
      busy = std::clamp(kPercent - kPercent * slept / elapsedMs, 0.0, kPercent);
  }
  if (sleptMs) {
    previous_[card] = {*sleptMs, now};
  } else {
    previous_.erase(card);
  }
  return busy;
}

std::vector<GpuFigures> ReadCardFigures(const std::filesystem::path& root, GpuIdle& idle,
                                        std::chrono::steady_clock::time_point now) {
  constexpr std::string_view kCard = "card";
  std::vector<GpuFigures> cards;
  for (const std::filesystem::path& card : ListFolder(UnderRoot(root, "/sys/class/drm"))) {
    // "card0" is a card; "card0-DP-1" is one of its connectors.
    const std::string name = card.filename().string();
    if (!std::string_view(name).starts_with(kCard)) continue;
    const std::optional<std::uint64_t> number =
        ParseUnsigned(std::string_view(name).substr(kCard.size()));
    if (!number) continue;
    const std::filesystem::path device = card / "device";
    const std::string driver = FolderName(device / "driver");
    if (driver == kNvidiaDriver) continue;
    GpuFigures figures{FolderName(device), *number, {}};
    if (driver == "i915" || driver == "xe") {
      AddIntelFigures(card, device, driver == "xe", name, idle, now, figures.figures);
    } else {
      AddAmdFigures(device, figures.figures);
    }
    if (figures.figures.empty()) continue;
    std::optional<std::string> product = ReadAttribute(device / "product_name");
    if (!product && !driver.empty()) product = driver;
    if (product) figures.figures["name"] = Text(NamePart(*product, true));
    cards.push_back(std::move(figures));
  }
  return cards;
}

}  // namespace show
