// Bad inputs the other suites leave out, for every export whose arguments admit them: handles
// already closed or null, sizes near 2^32, numbers with junk in the upper half, the far ends of
// the int range for directions, positions and sync modes, and paths that cannot name a file. Each
// answers its ordinary failure with nothing on the wire, or does what its contract says.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "klav.h"
#include "sim/panel.h"
#include "sim/sim.h"
#include "tests/unit/test_kit.h"

namespace {

using platform::HANDLE;
using sim::Op;
using testkit::Bytes;
using testkit::kCaseName;

constexpr std::uint16_t kDeviceVendor = 0x1234;
constexpr std::uint16_t kDeviceProduct = 0x5678;
constexpr std::uint32_t kJunk = 0xABCD0000;  // an upper half that every 16-bit number ignores
constexpr std::uint32_t kNear4G = 0xFFFFFFFF;
// 90 with junk above the lowest 16 bits: an angle, position or mode that must not be cut down.
constexpr int kJunk90 = 0x1005A;
constexpr std::uint32_t kLength = 64;

// What the export finds in place when it is called.
enum class Ground {
  Bus,         // a panel and a plain device attached, nothing open
  Device,      // the plain device open through openMyDevice_Read, a second handle closed
  Panel,       // the panel open through InitDevice_K915
  Registered,  // the panel registered through KLAV_InitDevice, in dynamic mode
};

// What the platform may see of the call.
enum class Reach {
  NoCall,     // no platform call at all
  NoWire,     // no report, fetch, read or write is even tried
  NoDevice,   // tried perhaps, but the platform refused each: nothing reached a device
  AsDefined,  // whatever the contract says; the case's own check looks at it
};

struct Held {
  HANDLE device = nullptr;
  HANDLE closed = nullptr;
  sim::AttachedPanel panel;
};

struct Case {
  std::string name;
  Ground ground;
  std::function<std::int64_t(const Held&)> call;
  std::int64_t answer;
  Reach reach;
  std::function<void(const Held&)> check = nullptr;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// A number as a case name spells it: minus90, 65626.
std::string Spelled(std::int64_t n) {
  return n < 0 ? "minus" + std::to_string(-n) : std::to_string(n);
}

// Files the path exports are given: named when the cases are built, made for the suite.
struct Files {
  std::filesystem::path dir;
  std::string file, belowFile;
  Bytes bytes;
};
const Files& Paths() {
  static const Files files = [] {
    Files f;
    f.dir = std::filesystem::temp_directory_path() / "klav_bad_input";
    f.file = (f.dir / "picture.png").string();
    f.belowFile = (f.dir / "picture.png" / "inside.png").string();
    f.bytes = Bytes(1500);
    for (std::size_t i = 0; i < f.bytes.size(); ++i) f.bytes[i] = static_cast<std::uint8_t>(i * 5);
    return f;
  }();
  return files;
}

bool OnWire(const sim::Call& call) {
  switch (call.op) {
    case Op::SetOutputReport:
    case Op::GetInputReport:
    case Op::GetFeature:
    case Op::SetFeature:
    case Op::ReadFile:
    case Op::WriteFile:
    case Op::GetManufacturerString:
    case Op::GetProductString:
    case Op::GetSerialNumberString:
      return true;
    default:
      return false;
  }
}

// The panel stored exactly `bytes` under `name`.
void StoredAs(const Held& held, const std::string& name, const Bytes& bytes) {
  auto stored = held.panel.panel->storage.find(name);
  ASSERT_NE(stored, held.panel.panel->storage.end()) << name;
  EXPECT_EQ(stored->second, bytes);
}

class BadInput : public ::testing::TestWithParam<Case> {
 public:
  static void SetUpTestSuite() {
    const Files& f = Paths();
    std::filesystem::remove_all(f.dir);
    std::filesystem::create_directories(f.dir);
    std::ofstream(f.file, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.bytes.data()),
               static_cast<std::streamsize>(f.bytes.size()));
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(Paths().dir); }

 protected:
  void SetUp() override {
    CloseEverything();
    sim::Reset();
    held_.panel = sim::AttachPanel();
    sim::AttachHid(kDeviceVendor, kDeviceProduct);
    Prepare(GetParam().ground);
    sim::ClearLog();
  }
  void TearDown() override {
    CloseEverything();
    sim::Reset();
  }

  // The open panel and the registry are process-wide; both are emptied before the bus goes.
  static void CloseEverything() {
    KLAV_CloseDevice();
    CloseDevice_K915();
  }

  void Prepare(Ground ground) {
    std::uint32_t count = 0;
    switch (ground) {
      case Ground::Bus:
        break;
      case Ground::Device:
        held_.device = openMyDevice_Read(kDeviceVendor, kDeviceProduct, 0, 0, 1);
        held_.closed = openMyDevice_Read(kDeviceVendor, kDeviceProduct, 0, 0, 1);
        ASSERT_NE(held_.device, nullptr);
        ASSERT_EQ(CloseDevice(held_.closed), 1);
        break;
      case Ground::Panel:
        ASSERT_EQ(InitDevice_K915(), 1);
        break;
      case Ground::Registered:
        ASSERT_EQ(KLAV_InitDevice(&count), Success);
        ASSERT_EQ(KLAV_SwitchMode_Dynamic(0), Success);
        break;
    }
  }

  Held held_;
};

TEST_P(BadInput, AnswersItsOrdinaryFailure) {
  const Case& c = GetParam();
  std::vector<HANDLE> before = sim::OpenFiles();
  EXPECT_EQ(c.call(held_), c.answer);
  const std::vector<sim::Call>& log = sim::Log();
  switch (c.reach) {
    case Reach::NoCall:
      EXPECT_TRUE(log.empty()) << "first call: " << sim::OpName(log.front().op);
      break;
    case Reach::NoWire:
      EXPECT_TRUE(std::none_of(log.begin(), log.end(), OnWire));
      break;
    case Reach::NoDevice:
      EXPECT_TRUE(std::none_of(log.begin(), log.end(),
                               [](const sim::Call& call) { return OnWire(call) && call.result; }));
      break;
    case Reach::AsDefined:
      break;
  }
  if (c.check) c.check(held_);
  // Whatever the input, no handle is left open that was not open before.
  for (HANDLE handle : sim::OpenFiles())
    EXPECT_NE(std::find(before.begin(), before.end(), handle), before.end());
}

using HandleCall = int (*)(void*, void*, std::uint32_t);
int Read(void* d, void* b, std::uint32_t n) {
  return ReadDeviceInput(d, b, n);
}
int Write(void* d, void* b, std::uint32_t n) {
  return WriteDeviceOutput(d, b, n);
}
int ReadOverlapped(void* d, void* b, std::uint32_t n) {
  return ReadDeviceInput_Overlapped(d, b, n);
}
int WriteOverlapped(void* d, void* b, std::uint32_t n) {
  return WriteDeviceOutput_Overlapped(d, b, n);
}
struct HandleExport {
  const char* name;
  HandleCall call;
};
constexpr HandleExport kHandleExports[] = {
    {"GetFeature", GetFeature},
    {"SetFeature", SetFeature},
    {"GetInputReport", GetInputReport},
    {"SetOutputReport", SetOutputReport},
    {"GetManufacturerString", GetManufacturerString},
    {"GetProductString", GetProductString},
    {"GetSerialNumberString", GetSerialNumberString},
    {"ReadDeviceInput", Read},
    {"WriteDeviceOutput", Write},
    {"ReadDeviceInput_Overlapped", ReadOverlapped},
    {"WriteDeviceOutput_Overlapped", WriteOverlapped},
};

// A null or closed handle reaches the platform, which refuses it; a null buffer is refused
// whatever the length, before any call.
std::vector<Case> HandleCases() {
  std::vector<Case> cases;
  for (const HandleExport& e : kHandleExports) {
    std::string n = e.name;
    HandleCall f = e.call;
    cases.push_back({n + "_NullHandle", Ground::Device,
                     [f](const Held&) -> std::int64_t {
                       std::uint8_t buffer[kLength] = {};
                       return f(nullptr, buffer, kLength);
                     },
                     0, Reach::NoDevice});
    cases.push_back({n + "_ClosedHandle", Ground::Device,
                     [f](const Held& h) -> std::int64_t {
                       std::uint8_t buffer[kLength] = {};
                       return f(h.closed, buffer, kLength);
                     },
                     0, Reach::NoDevice});
    for (std::uint32_t count : {std::uint32_t{1}, kNear4G})
      cases.push_back(
          {n + "_NullBuffer" + (count == 1 ? "OfOne" : "Near4G"), Ground::Device,
           [f, count](const Held& h) -> std::int64_t { return f(h.device, nullptr, count); }, 0,
           Reach::NoCall});
  }
  cases.push_back({"CloseDevice_NullHandle", Ground::Device,
                   [](const Held&) { return CloseDevice(nullptr); }, 0, Reach::NoDevice});
  cases.push_back({"GetAttributes_ClosedHandle", Ground::Device,
                   [](const Held& h) -> std::int64_t {
                     std::uint16_t v = 0, p = 0, r = 0;
                     return GetAttributes(h.closed, &v, &p, &r);
                   },
                   0, Reach::NoDevice});
  return cases;
}

// The upper half of every 16-bit number is ignored: each export finds the device.
std::vector<Case> NumberCases() {
  const std::uint32_t v = kJunk | kDeviceVendor, p = kJunk | kDeviceProduct;
  auto opens = [](std::function<void*()> open) {
    return [open](const Held&) -> std::int64_t {
      void* handle = open();
      if (handle) CloseDevice(handle);
      return handle != nullptr;
    };
  };
  return {
      {"openMyDevice", Ground::Bus, opens([=] { return openMyDevice(v, p, kJunk, kJunk, kJunk); }),
       1, Reach::NoWire},
      {"openMyDevice_Read", Ground::Bus,
       opens([=] { return openMyDevice_Read(v, p, kJunk, kJunk, kJunk | 1); }), 1, Reach::NoWire},
      {"openMyDevice_Overlapped", Ground::Bus,
       opens([=] { return openMyDevice_Overlapped(v, p, kJunk, kJunk, kJunk); }), 1, Reach::NoWire},
      {"openMyDevice_Overlapped_Test", Ground::Bus, opens([=] {
         return openMyDevice_Overlapped_Test(v, p, kJunk, kJunk, kJunk, 0xC0000000, 3, 3,
                                             0x40000080);
       }),
       1, Reach::NoWire},
      {"IsDeviceConnect", Ground::Bus,
       [=](const Held&) { return IsDeviceConnect(v, p, kJunk, kJunk); }, 1, Reach::NoWire},
      {"IsDeviceConnect_Number", Ground::Bus,
       [=](const Held&) { return IsDeviceConnect_Number(v, p, kJunk, kJunk); }, 1, Reach::NoWire},
  };
}

// Directions, positions and sync modes at the far ends of the int range, and with junk above 16
// bits, are refused with nothing sent.
std::vector<Case> PanelCases() {
  std::vector<Case> cases;
  for (int angle : {INT_MIN, INT_MAX, kJunk90}) {
    cases.push_back({"SetLcmDir_" + Spelled(angle), Ground::Panel,
                     [angle](const Held&) { return SetLcmDir(angle); }, 0, Reach::NoCall});
    cases.push_back({"KLAV_SetDirection_" + Spelled(angle), Ground::Registered,
                     [angle](const Held&) { return KLAV_SetDirection(angle, 0); }, InvalidParameter,
                     Reach::NoCall});
  }
  for (int mode : {INT_MIN, INT_MAX, 0x10002})
    cases.push_back({"SetSyncMode_" + Spelled(mode), Ground::Panel,
                     [mode](const Held&) { return SetSyncMode(mode); }, 0, Reach::NoCall});
  for (int position : {INT_MIN, INT_MAX, 0x10003})
    cases.push_back({"SwitchMode_Image_" + Spelled(position), Ground::Panel,
                     [position](const Held&) { return SwitchMode_Image(position); }, 0,
                     Reach::NoCall});
  // The count is refused before the message is read.
  cases.push_back({"SendHostMsg_Near4G", Ground::Panel,
                   [](const Held&) {
                     const std::uint8_t message[4] = {'h', 'i'};
                     return SendHostMsg(message, kNear4G);
                   },
                   0, Reach::NoCall});
  return cases;
}

std::vector<Case> TransferCases() {
  const Files& f = Paths();
  auto buffer = [](std::string path) {
    return [path](const Held&) -> std::int64_t {
      std::uint32_t size = 0xEEEE;
      std::uint8_t* bytes = GetFileBuffer(path, &size);
      EXPECT_EQ(size, 0xEEEEu);
      delete[] bytes;
      return bytes != nullptr;
    };
  };
  std::vector<Case> cases = {
      {"GetFileBuffer_PathBelowAFile", Ground::Bus, buffer(f.belowFile), 0, Reach::NoWire},
      {"GetFileBuffer_EmptyPath", Ground::Bus, buffer(""), 0, Reach::NoWire},
      {"UpdateFile_EmptyPath", Ground::Panel, [](const Held&) { return UpdateFile("", "a.png"); },
       0, Reach::NoWire},
      {"UploadVideo_Dynamic_byString_EmptyPath", Ground::Panel,
       [](const Held&) { return UploadVideo_Dynamic_byString("", 90); }, 0, Reach::NoWire},
      {"UploadImage_Dynamic_byString_PathBelowAFile", Ground::Panel,
       [f](const Held&) { return UploadImage_Dynamic_byString(f.belowFile, 0); }, 0, Reach::NoWire},
      // A null pointer is refused whatever the size; the size is never taken as given.
      {"UploadImage_Dynamic_NullDataNear4G", Ground::Panel,
       [](const Held&) { return UploadImage_Dynamic(nullptr, kNear4G, 0); }, 0, Reach::NoWire},
      {"UploadVideo_Dynamic_NullDataNear4G", Ground::Panel,
       [](const Held&) { return UploadVideo_Dynamic(nullptr, kNear4G, 90); }, 0, Reach::NoWire},
      {"UploadImage_Dynamic_NullDataOfOne", Ground::Panel,
       [](const Held&) { return UploadImage_Dynamic(nullptr, 1, 0); }, 0, Reach::NoWire},
      {"UploadVideo_Dynamic_NullDataOfOne", Ground::Panel,
       [](const Held&) { return UploadVideo_Dynamic(nullptr, 1, 90); }, 0, Reach::NoWire},
      {"KLAV_UploadVideo_Dynamic_NullDataNear4G", Ground::Registered,
       [](const Held&) { return KLAV_UploadVideo_Dynamic(nullptr, kNear4G, 0); }, InvalidParameter,
       Reach::NoCall},
      {"KLAV_UploadImage_Dynamic_NullDataOfOne", Ground::Registered,
       [](const Held&) { return KLAV_UploadImage_Dynamic(nullptr, 1, 0); }, InvalidParameter,
       Reach::NoCall},
      {"KLAV_UploadVideo_Dynamic_NullDataOfOne", Ground::Registered,
       [](const Held&) { return KLAV_UploadVideo_Dynamic(nullptr, 1, 0); }, InvalidParameter,
       Reach::NoCall},
  };
  // A rotation that is no screen direction, however large, takes the upright name.
  for (int rotation : {INT_MIN, INT_MAX, kJunk90}) {
    std::string r = Spelled(rotation);
    cases.push_back({"UploadImage_Dynamic_Rotation" + r, Ground::Panel,
                     [rotation](const Held&) {
                       const Bytes& bytes = Paths().bytes;
                       return UploadImage_Dynamic(
                           bytes.data(), static_cast<std::uint32_t>(bytes.size()), rotation);
                     },
                     1, Reach::AsDefined,
                     [](const Held& h) { StoredAs(h, "M7-S0-O-R0.png", Paths().bytes); }});
    cases.push_back(
        {"UploadVideo_Dynamic_byString_Rotation" + r, Ground::Panel,
         [rotation](const Held&) { return UploadVideo_Dynamic_byString(Paths().file, rotation); },
         1, Reach::AsDefined, [](const Held& h) { StoredAs(h, "M7-S0-V-R0.mp4", Paths().bytes); }});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Handles, BadInput, ::testing::ValuesIn(HandleCases()), kCaseName);
INSTANTIATE_TEST_SUITE_P(Numbers, BadInput, ::testing::ValuesIn(NumberCases()), kCaseName);
INSTANTIATE_TEST_SUITE_P(Panel, BadInput, ::testing::ValuesIn(PanelCases()), kCaseName);
INSTANTIATE_TEST_SUITE_P(Transfer, BadInput, ::testing::ValuesIn(TransferCases()), kCaseName);

}  // namespace
