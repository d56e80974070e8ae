// The system's figures for klavctl show: every value the platform can give, by name.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace show {

// One figure: a number with its unit, a text, or nothing when the system cannot give it.
struct Value {
  std::variant<std::monostate, double, std::string> data;
  std::string unit;
};

// Every name the system has, sorted; docs/show-values.md lists the names and their units.
using Values = std::map<std::string, Value>;

// The units values carry, defined once.
inline constexpr const char* kUnitPercent = "%";
inline constexpr const char* kUnitBytes = "B";
inline constexpr const char* kUnitBytesPerSecond = "B/s";
inline constexpr const char* kUnitSeconds = "s";
inline constexpr const char* kUnitCelsius =
    "\xC2\xB0"
    "C";
inline constexpr const char* kUnitRpm = "RPM";
inline constexpr const char* kUnitMegahertz = "MHz";
inline constexpr const char* kUnitWatts = "W";
inline constexpr const char* kUnitDecibelMilliwatts = "dBm";
inline constexpr const char* kUnitText = "";

// A number with its unit, or nothing with the unit it would have had.
inline Value Number(std::optional<double> number, std::string unit) {
  if (!number) return Value{std::monostate{}, std::move(unit)};
  return Value{*number, std::move(unit)};
}

// A text, or nothing when the system cannot give it.
inline Value Text(std::optional<std::string> text) {
  if (!text) return Value{std::monostate{}, kUnitText};
  return Value{std::move(*text), kUnitText};
}

// The names a sample is asked for: value names and patterns in which `*` stands for one name
// part ("cpu.*.percent", "proc.cpu.3.name"). A source is read only when some requested name can
// match one of its names; a request without names asks for everything.
struct ValueRequest {
  std::vector<std::string> names;
  bool everything = true;

  static ValueRequest Everything() { return {}; }
  static ValueRequest Only(std::vector<std::string> names) { return {std::move(names), false}; }

  // Whether a requested name can match a name of `pattern`, whose `*` stands for one part and
  // whose last part `**` for one part or more ("temp.**": every sensor).
  bool Reaches(std::string_view pattern) const;
  // The highest number asked for in the part after `prefix` ("proc.cpu" in "proc.cpu.3.name"),
  // at least `all` for everything or a `*` there, 0 when nothing asks.
  std::size_t HighestNumber(std::string_view prefix, std::size_t all) const;
};

// One per process: the platform's sources of the figures, and the previous sample the rates
// are measured against.
class SystemValues {
 public:
  // Linux reads everything under `root` ("/" or $KLAV_SYSTEM_ROOT); Windows ignores it.
  explicit SystemValues(std::filesystem::path root);
  ~SystemValues();
  SystemValues(const SystemValues&) = delete;
  SystemValues& operator=(const SystemValues&) = delete;

  // Sentences about sources whose data was refused (a sensor program's shared memory that holds
  // less than it says), each once, since the previous call.
  std::vector<std::string> TakeNotes();

  // Reads the figures of every source the request reaches. Rates and loads are the difference
  // to the previous Sample, so the first Sample gives them as nothing. `now` is the steady
  // clock the rates are measured on.
  Values Sample(std::chrono::steady_clock::time_point now,
                const ValueRequest& request = ValueRequest::Everything());

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The program Windows's temperatures and fans come from ("HWiNFO", or LibreHardwareMonitor's web
// server and its address), empty when none runs; nothing on a system whose kernel gives them.
std::optional<std::string> RunningSensorProgram();

// KLAV_SYSTEM_ROOT when it is set and not empty, otherwise "/".
std::filesystem::path SystemRootFromEnvironment();

}  // namespace show
