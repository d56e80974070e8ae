// Temperatures, fans and the other readings of HWiNFO's shared memory: a header with its
// signature and version, then a section of sensors and one of readings, each reading with its
// type, label, unit and value. It is copied under HWiNFO's mutex and read only within the
// mapping, whatever its header says.
#include <windows.h>

#include <array>
#include <charconv>
#include <cstring>
#include <map>
#include <vector>

#include "show/values/name_part.h"
#include "show/values/win32_sources.h"

namespace show {

namespace {

constexpr wchar_t kMappingName[] = L"Global\\HWiNFO_SENS_SM2";
constexpr wchar_t kMutexName[] = L"Global\\HWiNFO_SM2_MUTEX";
constexpr DWORD kMutexWaitMs = 100;
constexpr std::uint32_t kSignature = 0x53695748;  // "HWiS"
constexpr std::size_t kTextLength = 128;
constexpr std::size_t kUnitLength = 16;

#pragma pack(push, 1)
struct Header {
  std::uint32_t signature;
  std::uint32_t version;
  std::uint32_t revision;
  std::int64_t pollTime;
  std::uint32_t sensorOffset;
  std::uint32_t sensorSize;
  std::uint32_t sensorCount;
  std::uint32_t readingOffset;
  std::uint32_t readingSize;
  std::uint32_t readingCount;
};
struct Sensor {
  std::uint32_t id;
  std::uint32_t instance;
  char originalName[kTextLength];
  char userName[kTextLength];
};
struct Reading {
  std::uint32_t type;
  std::uint32_t sensorIndex;
  std::uint32_t id;
  char originalLabel[kTextLength];
  char userLabel[kTextLength];
  char unit[kUnitLength];
  double value;
  double minimum;
  double maximum;
  double average;
};
#pragma pack(pop)

// The reading types of the shared memory, and the names and units each becomes.
enum ReadingType : std::uint32_t {
  kNone,
  kTemperature,
  kVoltage,
  kFan,
  kCurrent,
  kPower,
  kClock,
  kUsage,
  kOther
};

// The CPU's own temperature under the labels HWiNFO gives it, for temp.cpu.
constexpr std::array<std::string_view, 3> kCpuLabels = {"CPU (Tctl/Tdie)", "CPU Package",
                                                        "CPU Die (average)"};

// A graphics card's figures by their readings' labels, in sensors named "GPU [#N]: NAME".
struct GpuFigure {
  std::string_view label;
  std::string_view figure;  // the name after "gpu.N."
  double scale;             // what the number is multiplied by
};
constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;
constexpr std::array<GpuFigure, 5> kGpuFigures = {{
    {"GPU Temperature", "temp", 1.0},
    {"GPU Core Load", "percent", 1.0},
    {"GPU Clock", "clock", 1.0},
    {"GPU Power", "power", 1.0},
    {"GPU Memory Allocated", "mem.used", kBytesPerMegabyte},
}};
constexpr std::string_view kGpuSensor = "GPU [#";

// A text of at most `length` bytes, ended by its first NUL or the field's end, in the system's
// code page, as UTF-8.
std::string FieldText(const char* field, std::size_t length) {
  const std::size_t size = strnlen(field, length);
  if (size == 0) return {};
  const int wide = MultiByteToWideChar(CP_ACP, 0, field, static_cast<int>(size), nullptr, 0);
  if (wide <= 0) return {};
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, field, static_cast<int>(size), text.data(), wide);
  return Utf8(text.c_str(), wide);
}

template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

// A section of `count` elements of `size` bytes at `offset`, each at least `least` bytes,
// lying wholly within `bytes`.
bool SectionFits(std::uint64_t offset, std::uint64_t size, std::uint64_t count, std::size_t least,
                 std::size_t bytes) {
  return size >= least && offset <= bytes && count <= (bytes - offset) / size;
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The mapping's bytes, copied while HWiNFO does not write them; nothing when HWiNFO does not
// run or keeps its mutex past the wait.
std::optional<std::vector<char>> CopyMapping() {
  Handle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, kMappingName));
  if (!mapping.get()) return std::nullopt;
  const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) return std::nullopt;
  std::optional<std::vector<char>> bytes;
  MEMORY_BASIC_INFORMATION region{};
  Handle mutex(OpenMutexW(SYNCHRONIZE, FALSE, kMutexName));
  const DWORD waited = mutex.get() ? WaitForSingleObject(mutex.get(), kMutexWaitMs) : WAIT_OBJECT_0;
  if ((waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) &&
      VirtualQuery(view, &region, sizeof region) == sizeof region) {
    const char* first = static_cast<const char*>(view);
    bytes.emplace(first, first + region.RegionSize);
  }
  if (mutex.get() && (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)) {
    ReleaseMutex(mutex.get());
  }
  UnmapViewOfFile(view);
  return bytes;
}

// The card a sensor "GPU [#N]: NAME: ..." belongs to, found or begun in `cards`.
GpuFigures* CardOf(const std::string& sensor, std::map<std::uint64_t, GpuFigures>& cards) {
  if (!sensor.starts_with(kGpuSensor)) return nullptr;
  const std::size_t close = sensor.find(']');
  std::uint64_t number = 0;
  const char* first = sensor.data() + kGpuSensor.size();
  const char* last = sensor.data() + (close == std::string::npos ? sensor.size() : close);
  if (std::from_chars(first, last, number).ptr != last) return nullptr;
  auto [it, fresh] = cards.try_emplace(number, GpuFigures{{}, number, {}});
  if (fresh) {
    // "GPU [#0]: AMD Radeon RX 6800: " names the card between the colons.
    std::string name = close == std::string::npos ? std::string() : sensor.substr(close + 1);
    const std::size_t start = name.find_first_not_of(": ");
    name = start == std::string::npos ? std::string() : name.substr(start);
    name = name.substr(0, name.find(':'));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) it->second.figures["name"] = Text(NamePart(name, true));
  }
  return &it->second;
}

void AddCardReading(const Sensor& sensor, const Reading& reading, const std::string& unit,
                    double value, std::map<std::uint64_t, GpuFigures>& cards) {
  const std::string label = FieldText(reading.originalLabel);
  for (const GpuFigure& figure : kGpuFigures) {
    if (figure.label != label) continue;
    GpuFigures* card = CardOf(FieldText(sensor.originalName), cards);
    if (!card) return;
    const std::string kind(figure.figure);
    const std::string own = kind == "percent"    ? kUnitPercent
                            : kind == "mem.used" ? kUnitBytes
                                                 : unit;
    card->figures[kind] = Number(value * figure.scale, own);
    return;
  }
}

void AddReading(const Sensor& sensor, const Reading& reading, Values& values,
                std::optional<double>& cpu, std::map<std::uint64_t, GpuFigures>& cards) {
  const std::string chip = NamePart(FieldText(sensor.userName));
  const std::string label = NamePart(FieldText(reading.userLabel));
  if (chip.empty() || label.empty()) return;
  std::string unit = FieldText(reading.unit);
  double value = reading.value;
  std::string prefix = "sensor.";
  if (reading.type == kTemperature) {
    prefix = "temp.";
    // Where the user chose Fahrenheit, the figure is given back in today's unit.
    if (unit.ends_with("F")) value = (value - 32.0) * 5.0 / 9.0;
    unit = kUnitCelsius;
    const std::string original = FieldText(reading.originalLabel);
    for (std::string_view cpuLabel : kCpuLabels) {
      if (!cpu && original == cpuLabel) cpu = value;
    }
  } else if (reading.type == kFan) {
    prefix = "fan.";
    unit = kUnitRpm;
  }
  AddCardReading(sensor, reading, unit, value, cards);
  values.try_emplace(prefix + chip + "." + label, Value{value, unit});
}

}  // namespace

bool AddHwinfoSensors(Values& values, std::string& note, std::vector<GpuFigures>& cards) {
  const std::optional<std::vector<char>> bytes = CopyMapping();
  if (!bytes) return false;
  Header header{};
  if (bytes->size() < sizeof header) return false;
  std::memcpy(&header, bytes->data(), sizeof header);
  // Any other signature is a HWiNFO that stopped sharing its readings.
  if (header.signature != kSignature) return false;
  if (!SectionFits(header.sensorOffset, header.sensorSize, header.sensorCount, sizeof(Sensor),
                   bytes->size()) ||
      !SectionFits(header.readingOffset, header.readingSize, header.readingCount, sizeof(Reading),
                   bytes->size())) {
    note = "HWiNFO's shared memory holds less than its header says: its readings are not used";
    return true;
  }
  std::optional<double> cpu;
  std::map<std::uint64_t, GpuFigures> found;
  for (std::uint32_t i = 0; i < header.readingCount; ++i) {
    Reading reading{};
    std::memcpy(&reading,
                bytes->data() + header.readingOffset + std::uint64_t{i} * header.readingSize,
                sizeof reading);
    if (reading.sensorIndex >= header.sensorCount || reading.type == kNone) continue;
    Sensor sensor{};
    std::memcpy(&sensor,
                bytes->data() + header.sensorOffset +
                    std::uint64_t{reading.sensorIndex} * header.sensorSize,
                sizeof sensor);
    AddReading(sensor, reading, values, cpu, found);
  }
  if (cpu) values["temp.cpu"] = Number(cpu, kUnitCelsius);
  for (auto& [number, card] : found) cards.push_back(std::move(card));
  return true;
}

}  // namespace show
