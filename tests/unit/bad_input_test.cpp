// Every export with the bad inputs its arguments admit: each answers its ordinary failure with
// nothing on the wire, or does what its contract says for that input.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "exports/klav.h"
#include "sim/panel.h"
#include "sim/sim.h"

namespace {

using platform::HANDLE;
using sim::Op;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kDeviceVendor = 0x1234;
constexpr std::uint16_t kDeviceProduct = 0x5678;
constexpr std::uint32_t kJunk = 0xABCD0000;  // an upper half that every 16-bit number ignores
constexpr std::uint32_t kNear4G = 0xFFFFFFFF;
constexpr std::uint32_t kBadIndex[] = {1, 0x10000, kNear4G};
const HANDLE kAllOnes = platform::INVALID_HANDLE_VALUE;

// What the export finds in place when it is called.
enum class Ground {
  Bus,                // a panel and a plain device attached, nothing open
  Device,             // the plain device open through openMyDevice_Read, a second handle closed
  Panel,              // the panel open through InitDevice_K915
  PanelClosed,        // opened, then closed through CloseDevice_K915
  PanelSwapped,       // open, but the handle now leads to a device with other IDs
  Registered,         // registered through KLAV_InitDevice, in dynamic mode
  RegisteredClosed,   // registered, its handle then closed underneath through CloseDevice_K915
  RegisteredSwapped,  // registered, the handle now leading to another device
};

// What the platform may see of the call.
enum class Reach {
  NoCall,     // no platform call at all
  NoWire,     // no report, fetch, read or write is even tried
  NoDevice,   // tried perhaps, but none reached a device: the platform refused each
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

// Files the path exports are given: named when the cases are built, made for the suite.
struct Files {
  std::filesystem::path dir;
  std::string file, directory, missing, belowFile, huge;
  Bytes bytes;
};
const Files& Paths() {
  static const Files files = [] {
    Files f;
    f.dir = std::filesystem::temp_directory_path() / "klav_bad_input";
    f.file = (f.dir / "picture.png").string();
    f.directory = (f.dir / "folder").string();
    f.missing = (f.dir / "missing.png").string();
    f.belowFile = (f.dir / "picture.png" / "inside.png").string();
    f.huge = (f.dir / "huge.mp4").string();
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

// The output reports that reached the panel.
std::vector<Bytes> Sent() {
  std::vector<Bytes> reports;
  for (const sim::Call& call : sim::Calls(Op::SetOutputReport))
    if (call.result == 1) reports.push_back(call.data);
  return reports;
}

Bytes Report(std::uint8_t number, std::uint32_t length, Bytes payload) {
  Bytes report = {0x01, 0x6B, 0x5A, number, 0x00};
  for (int i = 0; i < 4; ++i) report.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
  report.insert(report.end(), payload.begin(), payload.end());
  report.resize(64, 0);
  return report;
}

// The whole transfer of `bytes` under `name` went out and the panel stored it.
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
    std::filesystem::create_directories(f.directory);
    std::ofstream(f.file, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.bytes.data()),
               static_cast<std::streamsize>(f.bytes.size()));
    // One byte past what a 32-bit size holds, stored sparse.
    std::ofstream(f.huge, std::ios::binary).put('x');
    std::filesystem::resize_file(f.huge, std::uintmax_t{1} << 32);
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
      case Ground::PanelClosed:
      case Ground::PanelSwapped:
        ASSERT_EQ(InitDevice_K915(), 1);
        if (ground == Ground::PanelClosed) {
          ASSERT_EQ(CloseDevice_K915(), 1);
        }
        break;
      case Ground::Registered:
      case Ground::RegisteredClosed:
      case Ground::RegisteredSwapped:
        ASSERT_EQ(KLAV_InitDevice(&count), Success);
        ASSERT_EQ(KLAV_SwitchMode_Dynamic(0), Success);
        if (ground == Ground::RegisteredClosed) {
          ASSERT_EQ(CloseDevice_K915(), 1);
        }
        break;
    }
    if (ground == Ground::PanelSwapped || ground == Ground::RegisteredSwapped)
      sim::SetReportedIds(held_.panel.index, kDeviceVendor, 0x9999);
  }

  Held held_;
};

TEST_P(BadInput, AnswersItsOrdinaryFailure) {
  const Case& c = GetParam();
  std::vector<HANDLE> before = sim::OpenFiles();
  EXPECT_EQ(c.call(held_), c.answer);
  if (c.reach == Reach::NoCall) {
    std::vector<Op> ops;
    for (const sim::Call& call : sim::Log()) ops.push_back(call.op);
    EXPECT_TRUE(ops.empty()) << "first call: " << sim::OpName(ops.front());
  }
  if (c.reach == Reach::NoWire) {
    EXPECT_TRUE(std::none_of(sim::Log().begin(), sim::Log().end(), OnWire));
  }
  if (c.reach == Reach::NoDevice) {
    EXPECT_TRUE(std::none_of(sim::Log().begin(), sim::Log().end(),
                             [](const sim::Call& call) { return OnWire(call) && call.result; }));
  }
  if (c.check) c.check(held_);
  // Whatever the input, no handle is left open that was not open before.
  for (HANDLE handle : sim::OpenFiles())
    EXPECT_NE(std::find(before.begin(), before.end(), handle), before.end());
}

// A number as a case name spells it: minus90, 65626.
std::string Spelled(std::int64_t n) {
  return n < 0 ? "minus" + std::to_string(-n) : std::to_string(n);
}

// Cases for every handle export over a handle `which` of the ground, with the answer expected.
using HandleCall = int (*)(void*, void*, std::uint32_t);
struct HandleExport {
  const char* name;
  HandleCall call;
};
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

std::vector<Case> HandleCases() {
  std::vector<Case> cases;
  for (const HandleExport& e : kHandleExports) {
    std::string n = e.name;
    HandleCall f = e.call;
    auto withBuffer = [f](HANDLE handle, std::uint32_t length) {
      return [f, handle, length](const Held&) -> std::int64_t {
        std::uint8_t buffer[64] = {};
        return f(handle, buffer, length);
      };
    };
    cases.push_back(
        {n + "_AllOnesHandle", Ground::Device, withBuffer(kAllOnes, 64), 0, Reach::NoCall});
    cases.push_back(
        {n + "_NullHandle", Ground::Device, withBuffer(nullptr, 64), 0, Reach::NoDevice});
    cases.push_back({n + "_ClosedHandle", Ground::Device,
                     [f](const Held& h) -> std::int64_t {
                       std::uint8_t buffer[64] = {};
                       return f(h.closed, buffer, 64);
                     },
                     0, Reach::NoDevice});
    cases.push_back({n + "_NullBuffer", Ground::Device,
                     [f](const Held& h) -> std::int64_t { return f(h.device, nullptr, 64); }, 0,
                     Reach::NoCall});
    cases.push_back({n + "_NullBufferNear4G", Ground::Device,
                     [f](const Held& h) -> std::int64_t { return f(h.device, nullptr, kNear4G); },
                     0, Reach::NoCall});
  }
  // A zero count leaves a null buffer untouched: the call goes to the platform, which refuses.
  for (const HandleExport& e : {kHandleExports[0], kHandleExports[4]}) {
    HandleCall f = e.call;
    cases.push_back({std::string(e.name) + "_ZeroLength", Ground::Device,
                     [f](const Held& h) -> std::int64_t { return f(h.device, nullptr, 0); }, 0,
                     Reach::AsDefined, [](const Held&) { EXPECT_EQ(sim::Log().size(), 1u); }});
  }
  return cases;
}

std::vector<Case> GenericCases() {
  auto attributes = [](HANDLE handle) {
    return [handle](const Held&) -> std::int64_t {
      std::uint16_t v = 0xEEEE, p = 0xEEEE, r = 0xEEEE;
      int ok = GetAttributes(handle, &v, &p, &r);
      EXPECT_EQ(v, 0xEEEE);  // nothing written before the platform call was refused
      return ok;
    };
  };
  auto opens = [](auto open) {
    return [open](const Held&) -> std::int64_t {
      void* handle = open();
      if (handle) CloseDevice(handle);
      return handle != nullptr;
    };
  };
  const std::uint32_t v = kJunk | kDeviceVendor, p = kJunk | kDeviceProduct;
  std::vector<Case> cases = {
      {"CloseDevice_AllOnes", Ground::Device, [](const Held&) { return CloseDevice(kAllOnes); }, 0,
       Reach::NoCall},
      {"CloseDevice_Null", Ground::Device, [](const Held&) { return CloseDevice(nullptr); }, 0,
       Reach::NoWire},
      // An already closed handle still gets all three steps.
      {"CloseDevice_Closed", Ground::Device, [](const Held& h) { return CloseDevice(h.closed); }, 0,
       Reach::AsDefined,
       [](const Held&) {
         EXPECT_EQ(sim::Calls(Op::CancelIo).size(), 1u);
         EXPECT_EQ(sim::Calls(Op::FlushQueue).size(), 1u);
         EXPECT_EQ(sim::Calls(Op::CloseHandle).size(), 1u);
       }},
      {"GetAttributes_AllOnes", Ground::Device, attributes(kAllOnes), 0, Reach::NoCall},
      {"GetAttributes_Closed", Ground::Device,
       [](const Held& h) -> std::int64_t {
         std::uint16_t a = 0, b = 0, c = 0;
         return GetAttributes(h.closed, &a, &b, &c);
       },
       0, Reach::NoWire},
      {"GetAttributes_NullVendor", Ground::Device,
       [](const Held& h) -> std::int64_t {
         std::uint16_t b = 0, c = 0;
         return GetAttributes(h.device, nullptr, &b, &c);
       },
       0, Reach::NoCall},
      {"GetAttributes_NullProduct", Ground::Device,
       [](const Held& h) -> std::int64_t {
         std::uint16_t a = 0, c = 0;
         return GetAttributes(h.device, &a, nullptr, &c);
       },
       0, Reach::NoCall},
      {"GetAttributes_NullVersion", Ground::Device,
       [](const Held& h) -> std::int64_t {
         std::uint16_t a = 0, b = 0;
         return GetAttributes(h.device, &a, &b, nullptr);
       },
       0, Reach::NoCall},
      {"return123_NoDevice", Ground::Bus, [](const Held&) { return return123(); }, 123,
       Reach::NoCall},

      // The upper half of every number is ignored.
      {"openMyDevice_JunkUpperHalves", Ground::Bus,
       opens([=] { return openMyDevice(v, p, kJunk, kJunk, kJunk | 1); }), 1, Reach::NoWire},
      {"openMyDevice_Read_JunkUpperHalves", Ground::Bus,
       opens([=] { return openMyDevice_Read(v, p, kJunk, kJunk, kJunk); }), 1, Reach::NoWire},
      {"openMyDevice_Overlapped_JunkUpperHalves", Ground::Bus,
       opens([=] { return openMyDevice_Overlapped(v, p, kJunk, kJunk, kJunk | 1); }), 1,
       Reach::NoWire},
      {"openMyDevice_Overlapped_Test_JunkUpperHalves", Ground::Bus, opens([=] {
         return openMyDevice_Overlapped_Test(v, p, kJunk, kJunk, kJunk | 1, 0xC0000000, 3, 3,
                                             0x40000080);
       }),
       1, Reach::NoWire},
      {"openMyDevice_VendorZero", Ground::Bus,
       opens([] { return openMyDevice(0, kDeviceProduct, 0, 0, 1); }), 0, Reach::NoWire},
      {"openMyDevice_ProductZero", Ground::Bus,
       opens([] { return openMyDevice(kDeviceVendor, 0, 0, 0, 1); }), 0, Reach::NoWire},
      // Numbers above 255 cannot stand in a two-digit field.
      {"openMyDevice_Read_InterfaceAbove255", Ground::Bus,
       opens([] { return openMyDevice_Read(kDeviceVendor, kDeviceProduct, 0x100, 0, 1); }), 0,
       Reach::NoWire},
      {"openMyDevice_Read_CollectionAbove255", Ground::Bus,
       opens([] { return openMyDevice_Read(kDeviceVendor, kDeviceProduct, 0, 0x100, 1); }), 0,
       Reach::NoWire},
      {"openMyDevice_Read_OccurrencePastTheLast", Ground::Bus,
       opens([] { return openMyDevice_Read(kDeviceVendor, kDeviceProduct, 0, 0, 0xFFFF); }), 0,
       Reach::NoWire},
      {"openMyDevice_Overlapped_Test_NotOpenExisting", Ground::Bus, opens([] {
         return openMyDevice_Overlapped_Test(kDeviceVendor, kDeviceProduct, 0, 0, 1, 0xC0000000, 3,
                                             1, 0);
       }),
       0, Reach::NoWire},

      {"IsDeviceConnect_JunkUpperHalves", Ground::Bus,
       [=](const Held&) { return IsDeviceConnect(v, p, kJunk, kJunk); }, 1, Reach::NoWire},
      {"IsDeviceConnect_InterfaceAbove255", Ground::Bus,
       [](const Held&) { return IsDeviceConnect(kDeviceVendor, kDeviceProduct, 0x100, 0); }, 0,
       Reach::NoWire},
      {"IsDeviceConnect_Number_JunkUpperHalves", Ground::Bus,
       [=](const Held&) { return IsDeviceConnect_Number(v, p, kJunk, kJunk); }, 1, Reach::NoWire},
      {"IsDeviceConnect_Number_CollectionAbove255", Ground::Bus,
       [](const Held&) { return IsDeviceConnect_Number(kDeviceVendor, kDeviceProduct, 0, 0x100); },
       0, Reach::NoWire},
      {"GetConnectedHidDevices_NullArray", Ground::Bus,
       [](const Held&) { return GetConnectedHidDevices(nullptr); }, 0, Reach::NoCall},
  };
  return cases;
}

std::vector<Case> PanelCases() {
  auto info = [](int nullAt) {
    return [nullAt](const Held&) -> std::int64_t {
      std::uint32_t w[5] = {};
      std::uint32_t* p[5] = {&w[0], &w[1], &w[2], &w[3], &w[4]};
      p[nullAt] = nullptr;
      return GetDeviceInfo(p[0], p[1], p[2], p[3], p[4]);
    };
  };
  auto displayMode = [](int nullAt) {
    return [nullAt](const Held&) -> std::int64_t {
      std::uint8_t a = 0, b = 0, c = 0, area[16] = {};
      std::uint8_t* p[4] = {&a, &b, &c, area};
      p[nullAt] = nullptr;
      return GetDisplayMode(7, p[0], p[1], p[2], p[3]);
    };
  };
  auto direction = [](int angle) { return [angle](const Held&) { return SetLcmDir(angle); }; };
  auto sync = [](int mode) { return [mode](const Held&) { return SetSyncMode(mode); }; };
  auto image = [](int position) {
    return [position](const Held&) { return SwitchMode_Image(position); };
  };
  const std::uint8_t message[64] = {'h', 'i'};
  auto host = [message](std::uint32_t count, bool null) {
    return [message, count, null](const Held&) {
      return SendHostMsg(null ? nullptr : message, count);
    };
  };
  std::vector<Case> cases;
  for (int i = 0; i < 5; ++i)
    cases.push_back(
        {"GetDeviceInfo_NullWord" + std::to_string(i), Ground::Panel, info(i), 0, Reach::NoCall});
  for (int i = 0; i < 4; ++i)
    cases.push_back({"GetDisplayMode_NullOutput" + std::to_string(i), Ground::Panel, displayMode(i),
                     0, Reach::NoCall});
  for (int angle : {45, -90, 360, INT_MIN, static_cast<int>(0x1005A)})
    cases.push_back(
        {"SetLcmDir_" + Spelled(angle), Ground::Panel, direction(angle), 0, Reach::NoCall});
  for (int mode : {100, -1, INT_MIN, 0x10002})
    cases.push_back({"SetSyncMode_" + Spelled(mode), Ground::Panel, sync(mode), 0, Reach::NoCall});
  for (int position : {-1, 8, INT_MAX, INT_MIN})
    cases.push_back({"SwitchMode_Image_" + Spelled(position), Ground::Panel, image(position), 0,
                     Reach::NoCall});
  std::vector<Case> more = {
      {"SendHostMsg_NullMessage", Ground::Panel, host(5, true), 0, Reach::NoCall},
      {"SendHostMsg_47Bytes", Ground::Panel, host(47, false), 0, Reach::NoCall},
      {"SendHostMsg_Near4G", Ground::Panel, host(kNear4G, false), 0, Reach::NoCall},
      // A zero count reads nothing: 55 zero bytes go out.
      {"SendHostMsg_NullMessageZeroCount", Ground::Panel, host(0, true), 1, Reach::AsDefined,
       [](const Held&) { EXPECT_EQ(Sent(), std::vector<Bytes>{Report(0x3A, 55, Bytes(55, 0))}); }},

      // With no panel open, or after its close, the panel exports answer 0 at once.
      {"GetDeviceInfo_NoPanel", Ground::Bus,
       [](const Held&) -> std::int64_t {
         std::uint32_t w[5] = {};
         return GetDeviceInfo(&w[0], &w[1], &w[2], &w[3], &w[4]);
       },
       0, Reach::NoCall},
      {"SetLcmDir_NoPanel", Ground::Bus, direction(90), 0, Reach::NoCall},
      {"SendHostMsg_NoPanel", Ground::Bus, host(2, false), 0, Reach::NoCall},
      {"SetSyncMode_NoPanel", Ground::Bus, sync(2), 0, Reach::NoCall},
      {"SwitchMode_Dynamic_NoPanel", Ground::Bus, [](const Held&) { return SwitchMode_Dynamic(); },
       0, Reach::NoCall},
      {"SwitchMode_Image_PanelClosed", Ground::PanelClosed, image(0), 0, Reach::NoCall},
      {"CheckHandle_NoPanel", Ground::Bus, [](const Held&) { return CheckHandle(); }, 0,
       Reach::NoCall},
      {"CheckHandle_PanelClosed", Ground::PanelClosed, [](const Held&) { return CheckHandle(); }, 0,
       Reach::NoCall},
      {"CheckHandle_OtherDevice", Ground::PanelSwapped, [](const Held&) { return CheckHandle(); },
       0, Reach::NoWire},
      {"CloseDevice_K915_NoPanel", Ground::Bus, [](const Held&) { return CloseDevice_K915(); }, 0,
       Reach::NoCall},
      {"CloseDevice_K915_PanelClosed", Ground::PanelClosed,
       [](const Held&) { return CloseDevice_K915(); }, 0, Reach::NoCall},
  };
  cases.insert(cases.end(), more.begin(), more.end());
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
  auto update = [](std::string path, std::string name) {
    return [path, name](const Held&) { return UpdateFile(path, name); };
  };
  auto byString = [](int (*upload)(std::string, int), std::string path, int rotation) {
    return [upload, path, rotation](const Held&) { return upload(path, rotation); };
  };
  auto fromBuffer = [](int (*upload)(const std::uint8_t*, std::uint32_t, int), bool null,
                       std::uint32_t size, int rotation) {
    return [upload, null, size, rotation](const Held&) {
      return upload(null ? nullptr : Paths().bytes.data(), size, rotation);
    };
  };
  const std::string name32(32, 'n'), name33(33, 'n');
  const auto size = static_cast<std::uint32_t>(f.bytes.size());
  std::vector<Case> cases = {
      {"GetFileBuffer_Missing", Ground::Bus, buffer(f.missing), 0, Reach::NoCall},
      {"GetFileBuffer_Directory", Ground::Bus, buffer(f.directory), 0, Reach::NoCall},
      {"GetFileBuffer_BelowAFile", Ground::Bus, buffer(f.belowFile), 0, Reach::NoCall},
      {"GetFileBuffer_EmptyPath", Ground::Bus, buffer(""), 0, Reach::NoCall},
      {"GetFileBuffer_4GiB", Ground::Bus, buffer(f.huge), 0, Reach::NoCall},
      {"GetFileBuffer_NullSize", Ground::Bus,
       [](const Held&) -> std::int64_t {
         std::uint8_t* bytes = GetFileBuffer(Paths().file, nullptr);
         delete[] bytes;
         return bytes != nullptr;
       },
       0, Reach::NoCall},

      {"UpdateFile_Missing", Ground::Panel, update(f.missing, "a.png"), 0, Reach::NoCall},
      {"UpdateFile_Directory", Ground::Panel, update(f.directory, "a.png"), 0, Reach::NoCall},
      {"UpdateFile_4GiB", Ground::Panel, update(f.huge, "a.png"), 0, Reach::NoCall},
      {"UpdateFile_Name33Bytes", Ground::Panel, update(f.file, name33), 0, Reach::NoWire},
      {"UpdateFile_NoPanel", Ground::Bus, update(f.file, "a.png"), 0, Reach::NoWire},
      // An empty name and one of exactly 32 bytes are names like any other.
      {"UpdateFile_EmptyName", Ground::Panel, update(f.file, ""), 1, Reach::AsDefined,
       [](const Held& h) {
         ASSERT_FALSE(Sent().empty());
         EXPECT_EQ(Sent().front()[5], 4);  // length field: the name's length plus 4
         StoredAs(h, "", Paths().bytes);
       }},
      {"UpdateFile_Name32Bytes", Ground::Panel, update(f.file, name32), 1, Reach::AsDefined,
       [name32](const Held& h) { StoredAs(h, name32, Paths().bytes); }},

      {"UploadImage_Dynamic_NullData", Ground::Panel, fromBuffer(UploadImage_Dynamic, true, 5, 0),
       0, Reach::NoWire},
      {"UploadImage_Dynamic_NullDataNear4G", Ground::Panel,
       fromBuffer(UploadImage_Dynamic, true, kNear4G, 0), 0, Reach::NoWire},
      {"UploadVideo_Dynamic_NullData", Ground::Panel, fromBuffer(UploadVideo_Dynamic, true, 5, 0),
       0, Reach::NoWire},
      // A zero size reads nothing: the sequence of an empty file goes out.
      {"UploadImage_Dynamic_NullDataZeroSize", Ground::Panel,
       fromBuffer(UploadImage_Dynamic, true, 0, 0), 1, Reach::AsDefined,
       [](const Held& h) { StoredAs(h, "M7-S0-O-R0.png", {}); }},
      {"UploadImage_Dynamic_NoPanel", Ground::Bus, fromBuffer(UploadImage_Dynamic, false, size, 0),
       0, Reach::NoWire},
      {"UploadImage_Dynamic_byString_Missing", Ground::Panel,
       byString(UploadImage_Dynamic_byString, f.missing, 0), 0, Reach::NoWire},
      {"UploadVideo_Dynamic_byString_Directory", Ground::Panel,
       byString(UploadVideo_Dynamic_byString, f.directory, 0), 0, Reach::NoWire},
      {"UploadVideo_Dynamic_byString_EmptyPath", Ground::Panel,
       byString(UploadVideo_Dynamic_byString, "", 90), 0, Reach::NoWire},
  };
  // A rotation that is no screen direction takes the upright name.
  for (int rotation : {45, -90, 360, INT_MIN, static_cast<int>(0x1005A)}) {
    std::string r = Spelled(rotation);
    cases.push_back({"UploadImage_Dynamic_Rotation" + r, Ground::Panel,
                     fromBuffer(UploadImage_Dynamic, false, size, rotation), 1, Reach::AsDefined,
                     [](const Held& h) { StoredAs(h, "M7-S0-O-R0.png", Paths().bytes); }});
    cases.push_back({"UploadVideo_Dynamic_byString_Rotation" + r, Ground::Panel,
                     byString(UploadVideo_Dynamic_byString, f.file, rotation), 1, Reach::AsDefined,
                     [](const Held& h) { StoredAs(h, "M7-S0-V-R0.mp4", Paths().bytes); }});
  }
  return cases;
}

std::vector<Case> ObjectCases() {
  using Indexed = std::function<ErrorCode(std::uint32_t)>;
  struct IndexedExport {
    const char* name;
    Indexed call;
  };
  static const std::uint8_t data[8] = {1, 2, 3};
  static PanelDeviceInfo info;
  static ScreenInfo screen;
  static ImageLimit image;
  static VideoLimit video;
  static std::int32_t mode;
  const IndexedExport indexed[] = {
      {"KLAV_GetDeviceInfo", [](std::uint32_t i) { return KLAV_GetDeviceInfo(&info, i); }},
      {"KLAV_GetScreenInfo", [](std::uint32_t i) { return KLAV_GetScreenInfo(&screen, i); }},
      {"KLAV_GetImageLimit", [](std::uint32_t i) { return KLAV_GetImageLimit(&image, i); }},
      {"KLAV_GetVideoLimit", [](std::uint32_t i) { return KLAV_GetVideoLimit(&video, i); }},
      {"KLAV_SwitchMode_Dynamic", [](std::uint32_t i) { return KLAV_SwitchMode_Dynamic(i); }},
      {"KLAV_UploadImage_Dynamic",
       [](std::uint32_t i) { return KLAV_UploadImage_Dynamic(data, sizeof data, i); }},
      {"KLAV_UploadVideo_Dynamic",
       [](std::uint32_t i) { return KLAV_UploadVideo_Dynamic(data, sizeof data, i); }},
      {"KLAV_GetSyncMode", [](std::uint32_t i) { return KLAV_GetSyncMode(&mode, i); }},
      {"KLAV_SetDirection", [](std::uint32_t i) { return KLAV_SetDirection(90, i); }},
  };
  std::vector<Case> cases;
  for (const IndexedExport& e : indexed) {
    Indexed call = e.call;
    cases.push_back({std::string(e.name) + "_NothingRegistered", Ground::Bus,
                     [call](const Held&) { return call(0); }, InvalidParameter, Reach::NoCall});
    for (std::uint32_t index : kBadIndex)
      cases.push_back({std::string(e.name) + "_Index" + std::to_string(index), Ground::Registered,
                       [call, index](const Held&) { return call(index); }, InvalidParameter,
                       Reach::NoCall});
  }
  std::vector<Case> more = {
      {"KLAV_InitDevice_NullCount", Ground::Bus,
       [](const Held&) { return KLAV_InitDevice(nullptr); }, InvalidParameter, Reach::NoCall},
      {"KLAV_CloseDevice_NothingRegistered", Ground::Bus,
       [](const Held&) { return KLAV_CloseDevice(); }, DeviceNotFound, Reach::NoCall},
      {"KLAV_GetDeviceInfo_NullRecord", Ground::Registered,
       [](const Held&) { return KLAV_GetDeviceInfo(nullptr, 0); }, InvalidParameter, Reach::NoCall},
      {"KLAV_GetScreenInfo_NullRecord", Ground::Registered,
       [](const Held&) { return KLAV_GetScreenInfo(nullptr, 0); }, InvalidParameter, Reach::NoCall},
      {"KLAV_GetImageLimit_NullRecord", Ground::Registered,
       [](const Held&) { return KLAV_GetImageLimit(nullptr, 0); }, InvalidParameter, Reach::NoCall},
      {"KLAV_GetVideoLimit_NullRecord", Ground::Registered,
       [](const Held&) { return KLAV_GetVideoLimit(nullptr, 0); }, InvalidParameter, Reach::NoCall},
      {"KLAV_GetSyncMode_NullOutput", Ground::Registered,
       [](const Held&) { return KLAV_GetSyncMode(nullptr, 0); }, InvalidParameter, Reach::NoCall},
      {"KLAV_UploadImage_Dynamic_NullData", Ground::Registered,
       [](const Held&) { return KLAV_UploadImage_Dynamic(nullptr, 5, 0); }, InvalidParameter,
       Reach::NoCall},
      {"KLAV_UploadImage_Dynamic_NullDataNear4G", Ground::Registered,
       [](const Held&) { return KLAV_UploadImage_Dynamic(nullptr, kNear4G, 0); }, InvalidParameter,
       Reach::NoCall},
      {"KLAV_UploadVideo_Dynamic_ZeroSize", Ground::Registered,
       [](const Held&) { return KLAV_UploadVideo_Dynamic(data, 0, 0); }, InvalidParameter,
       Reach::NoCall},
      // The handle closed underneath: the guard finds no panel before any platform call.
      {"KLAV_SwitchMode_Dynamic_HandleClosed", Ground::RegisteredClosed,
       [](const Held&) { return KLAV_SwitchMode_Dynamic(0); }, DeviceNotFound, Reach::NoCall},
      {"KLAV_GetScreenInfo_HandleClosed", Ground::RegisteredClosed,
       [](const Held&) { return KLAV_GetScreenInfo(&screen, 0); }, DeviceNotFound, Reach::NoCall},
      // The handle leads to another device: refused at the guard, nothing sent.
      {"KLAV_SetDirection_OtherDevice", Ground::RegisteredSwapped,
       [](const Held&) { return KLAV_SetDirection(90, 0); }, DeviceNotFound, Reach::NoWire},
      {"KLAV_UploadImage_Dynamic_OtherDevice", Ground::RegisteredSwapped,
       [](const Held&) { return KLAV_UploadImage_Dynamic(data, sizeof data, 0); }, DeviceNotFound,
       Reach::NoWire},
      // Close still gives the handle back, and says the panel was not reached.
      {"KLAV_CloseDevice_OtherDevice", Ground::RegisteredSwapped,
       [](const Held&) { return KLAV_CloseDevice(); }, DeviceNotFound, Reach::NoWire,
       [](const Held&) { EXPECT_TRUE(sim::OpenFiles().empty()); }},
  };
  for (int angle : {45, -90, 360, INT_MIN, static_cast<int>(0x1005A)})
    more.push_back({"KLAV_SetDirection_" + Spelled(angle), Ground::Registered,
                    [angle](const Held&) { return KLAV_SetDirection(angle, 0); }, InvalidParameter,
                    Reach::NoCall});
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.name;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Handles, BadInput, ::testing::ValuesIn(HandleCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Generic, BadInput, ::testing::ValuesIn(GenericCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Panel, BadInput, ::testing::ValuesIn(PanelCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Transfer, BadInput, ::testing::ValuesIn(TransferCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Object, BadInput, ::testing::ValuesIn(ObjectCases()), CaseName);

}  // namespace
