// HWiNFO's shared memory as this program lays it out under its documented names: its readings
// become temp.*, fan.* and sensor.* names and temp.cpu, and a mapping whose header names more
// than it holds is refused with one note and never read past.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "show/values/values.h"
#include "tests/values/value_checks.h"

namespace {

using fixture::NamesStarting;
using fixture::NumberOf;

#pragma pack(push, 1)
// Packing sets the layout: the three leading fields take 12 bytes and pollTime follows at once,
// where natural alignment would move it to 16. The whole header is 44 bytes.
struct Header {
  std::uint32_t signature, version, revision;
  std::int64_t pollTime;
  std::uint32_t sensorOffset, sensorSize, sensorCount;
  std::uint32_t readingOffset, readingSize, readingCount;
};
struct Sensor {
  std::uint32_t id, instance;
  char originalName[128];
  char userName[128];
};
struct Reading {
  std::uint32_t type, sensorIndex, id;
  char originalLabel[128];
  char userLabel[128];
  char unit[16];
  double value, minimum, maximum, average;
};
#pragma pack(pop)

constexpr std::uint32_t kSignature = 0x53695748;  // "HWiS"
// The type decides the family of the name: the tests expect temperatures under temp.*, fans under
// fan.*, voltage and power under sensor.*.
constexpr std::uint32_t kTemperature = 1, kVoltage = 2, kFan = 3, kPower = 5, kUsage = 7,
                        kOther = 8;

// The named mapping and mutex HWiNFO makes, for as long as the object lives.
class SharedMemory {
 public:
  // `bytes` of mapping; the header and sections as given, written from its start.
  SharedMemory(std::size_t bytes, const std::vector<char>& content) {
    // FALSE leaves the mutex unowned, so a reader that waits for it gets it at once.
    mutex_ = CreateMutexW(nullptr, FALSE, L"Global\\HWiNFO_SM2_MUTEX");
    // Backed by the paging file rather than a file on disk, so bytes past the copied content read
    // as zero. Only the low half of the size is passed, so `bytes` must fit in 32 bits.
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  static_cast<DWORD>(bytes), L"Global\\HWiNFO_SENS_SM2");
    if (!mapping_) return;
    void* view = MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, bytes);
    // The smaller of the two sizes is copied, so content longer than the mapping is cut off
    // instead of written past the view.
    std::memcpy(view, content.data(), std::min(bytes, content.size()));
    // The view can go at once: the open handle keeps the mapping and its content alive.
    UnmapViewOfFile(view);
  }
  // The names vanish with their last handle, so the next object starts from a new mapping. In the
  // tests the SystemValues is declared after this object and is therefore destroyed before it.
  ~SharedMemory() {
    if (mapping_) CloseHandle(mapping_);
    if (mutex_) CloseHandle(mutex_);
  }
  bool Made() const { return mapping_ != nullptr; }

 private:
  HANDLE mapping_ = nullptr;
  HANDLE mutex_ = nullptr;
};

// Both names get the same text, so the tests do not depend on which one is read. The name must
// leave room for its terminator in 128 bytes.
Sensor MakeSensor(const char* name) {
  Sensor sensor{};
  std::strcpy(sensor.originalName, name);
  std::strcpy(sensor.userName, name);
  return sensor;
}

// `sensor` is a position in the sensor list, not an id. Minimum, maximum and average stay 0, so a
// value taken from the wrong field would show. The label must fit 128 bytes and the unit 16,
// terminators included.
Reading MakeReading(std::uint32_t type, std::uint32_t sensor, const char* label, const char* unit,
                    double value) {
  Reading reading{};
  reading.type = type;
  reading.sensorIndex = sensor;
  std::strcpy(reading.originalLabel, label);
  std::strcpy(reading.userLabel, label);
  std::strcpy(reading.unit, unit);
  reading.value = value;
  return reading;
}

// The header, then the sensors, then the readings, each element `padding` bytes longer than
// the structures above, as later versions' elements are.
std::vector<char> Layout(const std::vector<Sensor>& sensors, const std::vector<Reading>& readings,
                         std::uint32_t padding, std::uint32_t readingCount) {
  Header header{};
  header.signature = kSignature;
  header.version = 2;
  header.sensorOffset = sizeof(Header);
  header.sensorSize = sizeof(Sensor) + padding;
  header.sensorCount = static_cast<std::uint32_t>(sensors.size());
  // With three sensors and a padding of 24 the readings start at 44 + 3 * 288 = 908.
  header.readingOffset = header.sensorOffset + header.sensorSize * header.sensorCount;
  header.readingSize = sizeof(Reading) + padding;
  // Taken from the caller and not from `readings`, so that a header can promise more than the
  // buffer holds.
  header.readingCount = readingCount;
  // Sized by the readings really present: nine of them with a padding of 24 give 908 + 9 * 340 =
  // 3968 bytes.
  std::vector<char> bytes(header.readingOffset + header.readingSize * readings.size());
  std::memcpy(bytes.data(), &header, sizeof header);
  for (std::size_t i = 0; i < sensors.size(); ++i) {
    std::memcpy(bytes.data() + header.sensorOffset + i * header.sensorSize, &sensors[i],
                sizeof(Sensor));
  }
  for (std::size_t i = 0; i < readings.size(); ++i) {
    std::memcpy(bytes.data() + header.readingOffset + i * header.readingSize, &readings[i],
                sizeof(Reading));
  }
  return bytes;
}

show::Values SampleSensors(show::SystemValues& system) {
  return system.Sample(std::chrono::steady_clock::now(),
                       show::ValueRequest::Only({"temp.*", "temp.*.*", "fan.*.*", "sensor.*.*"}));
}

// Readings refer to these by position: 0, 1 and 2. The colons matter, since they are expected as
// underscores in value names, and the card's name is expected without its prefix and trailing
// colon.
const std::vector<Sensor> kSensors = {MakeSensor("CPU [#0]: Ryzen 7: Enhanced"),
                                      MakeSensor("Motherboard"),
                                      MakeSensor("GPU [#0]: AMD Radeon RX 6800: ")};
// The motherboard's temperature comes before the CPU's, so taking the first one for temp.cpu would
// give 31.0. The last reading points at sensor 7, which does not exist. The units hold the degree
// sign as the single byte B0.
const std::vector<Reading> kReadings = {
    MakeReading(kTemperature, 1, "System",
                "\xB0"
                "C",
                31.0),
    MakeReading(kTemperature, 0, "CPU (Tctl/Tdie)",
                "\xB0"
                "C",
                47.5),
    MakeReading(kFan, 1, "CPU", "RPM", 1180.0),
    MakeReading(kPower, 0, "CPU Package Power", "W", 65.25),
    MakeReading(kVoltage, 1, "Vcore", "V", 1.1),
    MakeReading(kTemperature, 2, "GPU Temperature",
                "\xB0"
                "C",
                58.0),
    MakeReading(kUsage, 2, "GPU Core Load", "%", 33.0),
    MakeReading(kOther, 2, "GPU Memory Allocated", "MB", 2048.0),
    MakeReading(kTemperature, 7, "No such sensor",
                "\xB0"
                "C",
                99.0),
};

TEST(Hwinfo, ReadingsBecomeSensorNamesAndTheCpuTemperature) {
  // CreateFileMappingW opens an existing mapping of the same name, so with a real HWiNFO running
  // the test would write into that program's memory.
  ASSERT_EQ(show::RunningSensorProgram(), std::string()) << "no HWiNFO before the test";
  // The padding of 24 makes elements larger than the structures, so only a reader that steps by
  // the header's sizes finds the second element.
  const std::vector<char> content =
      Layout(kSensors, kReadings, 24, static_cast<std::uint32_t>(kReadings.size()));
  SharedMemory memory(content.size(), content);
  ASSERT_TRUE(memory.Made());
  EXPECT_EQ(show::RunningSensorProgram(), "HWiNFO");
  show::SystemValues system(show::SystemRootFromEnvironment());
  const show::Values values = SampleSensors(system);
  // The unit is expected in UTF-8, although the readings hold one byte for the degree sign. The
  // literal is split because C is a hex digit and would otherwise join the escape.
  const std::string celsius =
      "\xC2\xB0"
      "C";
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.cpu", celsius), 47.5);
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.CPU [#0]_ Ryzen 7_ Enhanced.CPU (Tctl/Tdie)", celsius),
                   47.5);
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.Motherboard.System", celsius), 31.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "fan.Motherboard.CPU", "RPM"), 1180.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "sensor.CPU [#0]_ Ryzen 7_ Enhanced.CPU Package Power", "W"),
                   65.25);
  EXPECT_DOUBLE_EQ(NumberOf(values, "sensor.Motherboard.Vcore", "V"), 1.1);
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.gpu", celsius), 58.0);
  // The five are temp.cpu, temp.gpu and one for each temperature reading of the three sensors; the
  // 99.0 of sensor 7 is not among them.
  EXPECT_EQ(NamesStarting(values, "temp.").size(), 5u) << "a reading of no sensor is left out";
  EXPECT_TRUE(system.TakeNotes().empty());
  // The card's figures, as gpu.0 where NVML gives no card.
  const show::Values cards = system.Sample(std::chrono::steady_clock::now(),
                                           show::ValueRequest::Only({"gpu.*.*", "gpu.*.mem.*"}));
  EXPECT_EQ(fixture::TextOf(cards, "gpu.0.name"), "AMD Radeon RX 6800");
  EXPECT_DOUBLE_EQ(NumberOf(cards, "gpu.0.temp", celsius), 58.0);
  EXPECT_DOUBLE_EQ(NumberOf(cards, "gpu.0.percent", "%"), 33.0);
  // The reading says 2048 MB and the value is in bytes: 2048 * 1024 * 1024 = 2147483648.
  EXPECT_DOUBLE_EQ(NumberOf(cards, "gpu.0.mem.used", "B"), 2048.0 * 1024 * 1024);
}

TEST(Hwinfo, CountsThatOverrunTheMappingAreRefusedWithOneNote) {
  // The header says 6000 readings; the mapping holds a few and a little.
  const std::vector<char> content = Layout(kSensors, kReadings, 0, 6000);
  // The mapping has 836 + 9 * 316 = 3680 bytes, while 6000 readings would need 836 + 6000 * 316 =
  // 1896836.
  SharedMemory memory(content.size(), content);
  ASSERT_TRUE(memory.Made());
  show::SystemValues system(show::SystemRootFromEnvironment());
  // One SystemValues takes all three samples, and the notes are fetched only afterwards, so a note
  // repeated at each sample would be counted.
  for (int sample = 0; sample < 3; ++sample) {
    const show::Values values = SampleSensors(system);
    EXPECT_TRUE(NamesStarting(values, "temp.").empty());
    EXPECT_TRUE(NamesStarting(values, "sensor.").empty());
  }
  const std::vector<std::string> notes = system.TakeNotes();
  ASSERT_EQ(notes.size(), 1u) << "said once, not at every sample";
  EXPECT_NE(notes[0].find("HWiNFO"), std::string::npos);
}

TEST(Hwinfo, ASectionCutShortOrAnotherSignatureGivesNothing) {
  // Elements smaller than the documented ones, and a HWiNFO that stopped sharing ("DEAD").
  std::vector<char> small =
      Layout(kSensors, kReadings, 0, static_cast<std::uint32_t>(kReadings.size()));
  Header header{};
  std::memcpy(&header, small.data(), sizeof header);
  // Nine elements of 100 bytes end at 836 + 900 = 1736, well inside the mapping, so a check of the
  // total size alone would let them through. The element size itself must be compared with the 316
  // bytes of a reading.
  header.readingSize = 100;
  std::memcpy(small.data(), &header, sizeof header);
  std::vector<char> dead =
      Layout(kSensors, kReadings, 0, static_cast<std::uint32_t>(kReadings.size()));
  // Overwrites just the signature, the first four bytes; the rest stays a valid layout.
  std::memcpy(dead.data(), "DEAD", 4);
  for (const std::vector<char>* content : {&small, &dead}) {
    SharedMemory memory(content->size(), *content);
    ASSERT_TRUE(memory.Made());
    show::SystemValues system(show::SystemRootFromEnvironment());
    EXPECT_TRUE(NamesStarting(SampleSensors(system), "temp.").empty());
  }
}

}  // namespace
