// klav.dll on the real platform: loaded by name as a host loads it, and run against the system's
// own SetupAPI, HID class library and kernel. What the platform shows (its HID interfaces, their
// paths and attributes) is read here directly and turned into the answers each export owes.
// <windows.h> comes first: the other system headers build on its types.
#include <windows.h>

#include <setupapi.h>
#include <winternl.h>
extern "C" {
#include <hidsdi.h>
}

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "def_exports.h"

namespace {

using u32 = std::uint32_t;
using u16 = std::uint16_t;

// The export signatures, as a host declares them.
using OpenFn = void* (*)(u32, u32, u32, u32, u32);
using OpenTestFn = void* (*)(u32, u32, u32, u32, u32, u32, u32, u32, u32);
using CloseFn = int (*)(void*);
using AttributesFn = int (*)(void*, u16*, u16*, u16*);
using BufferFn = int (*)(void*, void*, u32);
using WriteFn = int (*)(void*, const void*, u32);
using QueryFn = int (*)(u32, u32, u32, u32);
using PathsFn = int (*)(const wchar_t**);
using NoArgFn = int (*)();

// Loads the library once and resolves its exports by name. The order of members matters: members
// are initialised in declaration order, and each Get below reads module and sets missing, so both
// must stay above the function pointers. Declared after them, missing would be reset to false once
// the lookups had run.
struct Klav {
  HMODULE module = LoadLibraryW(L"klav.dll");
  bool missing = false;  // an export below did not resolve

  // Casts the export to the caller's signature, which nothing checks: the Fn given must match the
  // real parameters. An unresolved name gives null and sets missing, which is never cleared again,
  // so one check after any number of lookups covers them together.
  template <typename Fn>
  Fn Get(const char* name) {
    void* address = module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
    missing = missing || !address;
    return reinterpret_cast<Fn>(address);
  }

  OpenFn openMyDevice = Get<OpenFn>("openMyDevice");
  OpenFn openMyDevice_Overlapped = Get<OpenFn>("openMyDevice_Overlapped");
  OpenFn openMyDevice_Read = Get<OpenFn>("openMyDevice_Read");
  // Takes nine numbers: the five of the other open calls, then access, share mode, creation
  // disposition and flags, in the order OpenWith passes them.
  OpenTestFn openMyDevice_Overlapped_Test = Get<OpenTestFn>("openMyDevice_Overlapped_Test");
  CloseFn CloseDevice = Get<CloseFn>("CloseDevice");
  AttributesFn GetAttributes = Get<AttributesFn>("GetAttributes");
  BufferFn GetFeature = Get<BufferFn>("GetFeature");
  BufferFn SetFeature = Get<BufferFn>("SetFeature");
  BufferFn GetInputReport = Get<BufferFn>("GetInputReport");
  BufferFn SetOutputReport = Get<BufferFn>("SetOutputReport");
  BufferFn GetManufacturerString = Get<BufferFn>("GetManufacturerString");
  BufferFn GetProductString = Get<BufferFn>("GetProductString");
  BufferFn GetSerialNumberString = Get<BufferFn>("GetSerialNumberString");
  BufferFn ReadDeviceInput = Get<BufferFn>("ReadDeviceInput");
  WriteFn WriteDeviceOutput = Get<WriteFn>("WriteDeviceOutput");
  BufferFn ReadDeviceInput_Overlapped = Get<BufferFn>("ReadDeviceInput_Overlapped");
  WriteFn WriteDeviceOutput_Overlapped = Get<WriteFn>("WriteDeviceOutput_Overlapped");
  NoArgFn return123 = Get<NoArgFn>("return123");
  QueryFn IsDeviceConnect = Get<QueryFn>("IsDeviceConnect");
  QueryFn IsDeviceConnect_Number = Get<QueryFn>("IsDeviceConnect_Number");
  PathsFn GetConnectedHidDevices = Get<PathsFn>("GetConnectedHidDevices");
  NoArgFn IsVRFound = Get<NoArgFn>("IsVRFound");
};

// The static is built on the first call and shared by the whole test run; nothing unloads the
// library. As missing is shared too, a failed Get inside one test also makes SetUp fail for the
// RealPlatform tests that follow it.
Klav& Dll() {
  static Klav klav;
  return klav;
}

// Keeps a test body from calling through a null pointer: a fatal failure in SetUp makes GoogleTest
// skip the body, so the tests can use the resolved exports without checking each one.
class RealPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Dll().module, nullptr) << "klav.dll not loaded, error " << GetLastError();
    ASSERT_FALSE(Dll().missing) << "an export of the generic HID layer is missing";
  }
  // Initialised when the fixture is constructed, so the library is already loaded by the time
  // SetUp looks at it.
  Klav& klav = Dll();
};

// ---- What the platform shows, read directly -------------------------------------------------

// The walks look at member indexes below these limits.
constexpr DWORD kOpenWalkLimit = 301;
// Index 100 is the last one a presence query looks at, as index 300 is for the opening walk. The
// two limits apply to different exports, so they cannot be merged.
constexpr DWORD kPresenceWalkLimit = 101;

// The index is stored beside the path because it can differ from the position in the list: an
// interface whose detail cannot be read is left out, but still uses up its index.
struct Interface {
  DWORD memberIndex;
  std::wstring path;
};

// Enumerates the interfaces that are present now and fetches each path with two calls, the first
// for the size and the second for the data.
std::vector<Interface> ListHidInterfaces() {
  GUID hidGuid;
  HidD_GetHidGuid(&hidGuid);
  HDEVINFO list =
      SetupDiGetClassDevsW(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  std::vector<Interface> found;
  // A failed query looks like a machine without HID interfaces; PlatformShowsHidInterfaces turns
  // that empty list into a test failure.
  if (list == INVALID_HANDLE_VALUE) return found;
  SP_DEVICE_INTERFACE_DATA data{};
  // SetupAPI checks this size to learn the structure's version, so it must be set before the first
  // enumeration call.
  data.cbSize = sizeof data;
  for (DWORD index = 0; SetupDiEnumDeviceInterfaces(list, nullptr, &hidGuid, index, &data);
       ++index) {
    DWORD required = 0;
    // This call is expected to fail, as it offers no buffer. Only the size it stores in required
    // is of interest.
    SetupDiGetDeviceInterfaceDetailW(list, &data, nullptr, 0, &required, nullptr);
    std::vector<std::uint8_t> buffer(required);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    // This is the size of the fixed structure, not of the buffer that also holds the path.
    // SetupAPI rejects the call if the whole buffer size is put here.
    detail->cbSize = sizeof *detail;
    // A size no larger than the bare structure leaves no room for a real path, so such an entry is
    // skipped. The loop still advances the index, which keeps the platform's own numbering for the
    // entries that follow.
    if (required > sizeof *detail &&
        SetupDiGetDeviceInterfaceDetailW(list, &data, detail, required, nullptr, nullptr))
      found.push_back({index, detail->DevicePath});
  }
  // The paths were copied into strings above, so they outlive the list.
  SetupDiDestroyDeviceInfoList(list);
  return found;
}

// A snapshot taken on first use, so every test works from the same paths and indexes. The exports
// are compared against it later in the run, so a device plugged in or removed meanwhile can make
// the two disagree.
const std::vector<Interface>& Interfaces() {
  static const std::vector<Interface> interfaces = ListHidInterfaces();
  return interfaces;
}

// Used for failure messages only: a character outside ASCII becomes a question mark, so the result
// must not be compared or opened.
std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

// The four CreateFileW arguments that differ between the ways of opening; Open passes null for the
// security attributes and the template.
struct OpenMode {
  DWORD access, share, creation, flags;
};
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr OpenMode kWriteOnly{GENERIC_WRITE, kShareReadWrite, OPEN_EXISTING, 0};
constexpr OpenMode kReadWrite{GENERIC_READ | GENERIC_WRITE, kShareReadWrite, OPEN_EXISTING, 0};
// The overlapped flag is what makes this handle asynchronous; the modes with flags 0 give
// synchronous handles, and ShapeOf tells the two apart.
constexpr OpenMode kOverlapped{GENERIC_READ | GENERIC_WRITE, kShareReadWrite, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL};

// Failure is INVALID_HANDLE_VALUE here, while OpenAnyHidInterface and CreateTempFile below turn it
// into null. Check for the right one.
HANDLE Open(const std::wstring& path, const OpenMode& mode) {
  return CreateFileW(path.c_str(), mode.access, mode.share, nullptr, mode.creation, mode.flags,
                     nullptr);
}

// How a handle was opened, as the kernel reports it: the access it grants and its I/O mode
// (an overlapped handle lacks the synchronous-I/O flags).
struct HandleShape {
  ACCESS_MASK access = 0;
  ULONG mode = 0;
};

// Asks the kernel through two independent queries. A status of zero or above means success; a
// query that fails leaves its field at zero.
HandleShape ShapeOf(HANDLE handle) {
  HandleShape shape;
  PUBLIC_OBJECT_BASIC_INFORMATION basic{};
  if (NtQueryObject(handle, ObjectBasicInformation, &basic, sizeof basic, nullptr) >= 0)
    shape.access = basic.GrantedAccess;
  IO_STATUS_BLOCK status{};
  FILE_MODE_INFORMATION mode{};
  if (NtQueryInformationFile(handle, &status, &mode, sizeof mode, FileModeInformation) >= 0)
    shape.mode = mode.Mode;
  return shape;
}

// What the opening walk sees of one interface: whether it opens with the mode and, if so, the
// shape of the handle and the attributes it reports.
struct Probe {
  bool opens = false;
  HandleShape shape;
  bool attributesOk = false;
  HIDD_ATTRIBUTES attributes{};
};

// Opens, inspects and closes again before returning. The close matters to the opening test: one
// variant opens with share mode 0, and a probe handle still open would make the library's own open
// fail.
Probe ProbeInterface(const std::wstring& path, const OpenMode& mode) {
  Probe probe;
  HANDLE device = Open(path, mode);
  // The default Probe says that nothing opened and no attributes were read, so callers need no
  // separate error value.
  if (device == INVALID_HANDLE_VALUE) return probe;
  probe.opens = true;
  probe.shape = ShapeOf(device);
  // The HID library expects the caller to fill in the structure size before the call.
  probe.attributes.Size = sizeof probe.attributes;
  probe.attributesOk = HidD_GetAttributes(device, &probe.attributes);
  CloseHandle(device);
  return probe;
}

// Character positions of a HID interface path's fields, counted from 0.
constexpr std::size_t kVendorDigits = 12;
// With \\?\hid#vid_1234&pid_5678&mi_01&col02# the vendor digits start at 12, the product digits at
// 21, the ampersand before mi at 25, its digits at 29, the ampersand before col at 31 and its
// digits at 35.
constexpr std::size_t kProductDigits = 21;
constexpr std::size_t kInterfaceField = 25;  // "&mi_" and two digits
constexpr std::size_t kInterfaceDigits = 29;
constexpr std::size_t kCollectionField = 31;  // "&col" and two digits
constexpr std::size_t kCollectionDigits = 35;

// Reads digits of either case, unlike HexAt, which compares lower case only. Gives no value when
// the path is too short or a character is not a hex digit. For 0bb4 the value runs 0, 11, 187,
// 2996, which is 0x0BB4.
std::optional<u16> HexDigitsAt(const std::wstring& path, std::size_t pos, std::size_t digits) {
  if (path.size() < pos + digits) return std::nullopt;
  u16 value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    wchar_t c = path[pos + i];
    int digit = c >= L'0' && c <= L'9'   ? c - L'0'
                : c >= L'a' && c <= L'f' ? c - L'a' + 10
                : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                         : -1;
    if (digit < 0) return std::nullopt;
    // Four digits fill the 16-bit value exactly; with more, the leading ones would be shifted out.
    // The callers ask for four.
    value = static_cast<u16>(value * 16 + digit);
  }
  return value;
}

// ---- The device-path tests, as the library owes them ----------------------------------------

bool CharAt(const std::wstring& path, std::size_t pos, wchar_t c) {
  return pos < path.size() && path[pos] == c;
}

// Needs no length check of its own: CharAt answers false past the end of the path, so a text that
// runs over the end does not match.
bool TextAt(const std::wstring& path, std::size_t pos, const char* text) {
  for (std::size_t i = 0; text[i]; ++i)
    if (!CharAt(path, pos + i, static_cast<wchar_t>(text[i]))) return false;
  return true;
}

// Compares against lower-case, zero-padded digits, so 0x0BB4 with four digits must appear as 0bb4.
// The digit count is only a minimum width: 0x100 with two digits would be spelled 100 and spill
// over the field, which is why the path tests refuse numbers above 255 first.
bool HexAt(const std::wstring& path, std::size_t pos, u16 value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return TextAt(path, pos, text);
}

// Interface and collection numbers above 255 do not fit their two-digit field and never match.
constexpr u16 kMaxTwoDigit = 0xFF;

// The numbers after the cut to 16 bits, the form in which the path tests and the attribute check
// use them.
struct Numbers {
  u16 vendorId, productId, interfaceNumber, collection;
};

// The model for IsDeviceConnect_Number and the opening walk. A zero vendor or product ID never
// matches. The interface number must agree with the path, even when it is 0, while collection 0
// accepts whichever collection the path names.
bool StrictPathTest(const std::wstring& path, const Numbers& n) {
  if (n.vendorId == 0 || n.productId == 0) return false;
  if (n.interfaceNumber > kMaxTwoDigit || n.collection > kMaxTwoDigit) return false;
  if (!HexAt(path, kVendorDigits, n.vendorId, 4) || !HexAt(path, kProductDigits, n.productId, 4))
    return false;
  // Without an ampersand here the path names no interface, so only interface 0 fits. With mi_01 in
  // the path, 1 passes and 0 fails. An ampersand followed by something other than mi, such as
  // &col01, lets any interface number up to 255 through.
  if (!CharAt(path, kInterfaceField, L'&')) {
    if (n.interfaceNumber != 0) return false;
  } else if (TextAt(path, kInterfaceField + 1, "mi") &&
             !HexAt(path, kInterfaceDigits, n.interfaceNumber, 2)) {
    return false;
  }
  // The same scheme, except that 0 is a wildcard: a path with &col02 accepts collection 0 or 2 and
  // refuses 1. A path without the field accepts 0 only.
  if (!CharAt(path, kCollectionField, L'&')) {
    if (n.collection != 0) return false;
  } else if (TextAt(path, kCollectionField + 1, "col") && n.collection != 0 &&
             !HexAt(path, kCollectionDigits, n.collection, 2)) {
    return false;
  }
  return true;
}

// The model for IsDeviceConnect. It differs from the strict test in three ways: a zero ID is
// compared as 0000 instead of being refused, interface 0 matches any interface, and the separators
// are not looked at.
bool LoosePathTest(const std::wstring& path, const Numbers& n) {
  if (n.interfaceNumber > kMaxTwoDigit || n.collection > kMaxTwoDigit) return false;
  if (!HexAt(path, kVendorDigits, n.vendorId, 4) || !HexAt(path, kProductDigits, n.productId, 4))
    return false;
  // Only the two digits count, not the name in front of them. In a path that goes straight from
  // the product to &col01, the digits 01 sit at position 29, so interface 1 matches there.
  if (n.interfaceNumber != 0 && !HexAt(path, kInterfaceDigits, n.interfaceNumber, 2)) return false;
  if (n.collection != 0 && !HexAt(path, kCollectionDigits, n.collection, 2)) return false;
  return true;
}

// Tests the platform's index, not the position in Interfaces(), because skipped entries make the
// two drift apart.
bool InPresenceWalk(const Interface& i) {
  return i.memberIndex < kPresenceWalkLimit;
}

// ---- Queries derived from what the platform shows -------------------------------------------

// The four numbers as the caller passes them, upper halves included.
struct Query {
  u32 vendorId, productId, interfaceNumber, collection;

  // The casts drop the upper halves, so 0xA5A51234 becomes 0x1234. The expected answers are
  // computed from this, while the exports receive the full values and must do the cut themselves.
  Numbers Low16() const {
    return {static_cast<u16>(vendorId), static_cast<u16>(productId),
            static_cast<u16>(interfaceNumber), static_cast<u16>(collection)};
  }
  // The buffer fits exactly: 39 characters of fixed text, four numbers of up to 10 characters such
  // as 0xa5a51234, and the terminator make 80. A longer label needs a larger buffer.
  std::string Text() const {
    char text[80];
    std::snprintf(text, sizeof text, "vendor %#x product %#x interface %#x collection %#x",
                  vendorId, productId, interfaceNumber, collection);
    return text;
  }
};

// For each interface, the IDs its path spells and the IDs its attributes report, with and
// without interface and collection numbers, zero IDs, and upper halves that must be ignored.
std::vector<Query> QueriesFromPlatform() {
  // Holds up to two pairs for each interface, and repeats are kept, since several interfaces of
  // one device spell the same IDs. Each pair yields seven queries below.
  std::vector<std::pair<u16, u16>> ids;
  for (const Interface& i : Interfaces()) {
    auto vendor = HexDigitsAt(i.path, kVendorDigits, 4);
    auto product = HexDigitsAt(i.path, kProductDigits, 4);
    if (vendor && product) ids.emplace_back(*vendor, *product);
    // Asking for no access at all still allows the attributes to be read, and it also works on
    // interfaces the system keeps for itself, such as keyboards and mice, which refuse reading and
    // writing.
    Probe probe = ProbeInterface(i.path, OpenMode{0, kShareReadWrite, OPEN_EXISTING, 0});
    // The IDs a device reports need not be the ones in its path. Such a pair checks that the
    // opening walk wants both to agree.
    if (probe.attributesOk) ids.emplace_back(probe.attributes.VendorID, probe.attributes.ProductID);
  }
  constexpr u32 kUpperHalf = 0xA5A50000;
  std::vector<Query> queries;
  for (auto [vendor, product] : ids) {
    // Covers 0 and 1 for both numbers, since 0 has a meaning of its own in the path tests and 1
    // has to be found in the path.
    for (u32 interfaceNumber : {0u, 1u})
      for (u32 collection : {0u, 1u})
        queries.push_back({vendor, product, interfaceNumber, collection});
    queries.push_back({0, product, 0, 0});
    queries.push_back({vendor, 0, 0, 0});
    // The interface and collection arguments carry an upper half only, so after the cut they are
    // 0. This query must get the same answer as the plain one with both at 0.
    queries.push_back({vendor | kUpperHalf, product | kUpperHalf, kUpperHalf, kUpperHalf});
  }
  return queries;
}

// ---- Exports resolve -------------------------------------------------------------------------

TEST(RealPlatformLoad, EveryExportOfTheDefinitionFileResolvesByName) {
  // Uses no fixture on purpose of reach: RealPlatform would stop at its own check when an export
  // is missing, while here the loop goes on and names each unresolved export.
  ASSERT_NE(Dll().module, nullptr) << "klav.dll not loaded, error " << GetLastError();
  for (const char* name : kDefExports)
    EXPECT_NE(GetProcAddress(Dll().module, name), nullptr) << name << " is not exported";
}

TEST_F(RealPlatform, Return123AnswersWithoutAnyDevice) {
  EXPECT_EQ(klav.return123(), 123);
}

// ---- Presence queries and the opening walk on the platform's interfaces ----------------------

TEST_F(RealPlatform, PlatformShowsHidInterfaces) {
  // The walk tests loop over this list, so on a machine without HID interfaces they would pass
  // without having checked anything. This test makes that visible.
  ASSERT_FALSE(Interfaces().empty()) << "no HID interface to run the walks against";
}

// Works out both answers from the path models over the same interfaces: one loose match is enough
// for IsDeviceConnect, while IsDeviceConnect_Number counts the strict matches. The two can
// disagree for one query, for example when interface 0 is asked for and the path says mi_01.
TEST_F(RealPlatform, PresenceQueriesAnswerByThePathTests) {
  for (const Query& q : QueriesFromPlatform()) {
    SCOPED_TRACE(q.Text());
    Numbers n = q.Low16();
    bool connected = false;
    int count = 0;
    for (const Interface& i : Interfaces()) {
      if (!InPresenceWalk(i)) continue;
      connected = connected || LoosePathTest(i.path, n);
      count += StrictPathTest(i.path, n);
    }
    EXPECT_EQ(klav.IsDeviceConnect(q.vendorId, q.productId, q.interfaceNumber, q.collection),
              connected ? 1 : 0);
    EXPECT_EQ(klav.IsDeviceConnect_Number(q.vendorId, q.productId, q.interfaceNumber, q.collection),
              count);
  }
}

// Only the vendor and product digits in the path decide, whatever interface or collection follows
// them. The devices are not opened.
TEST_F(RealPlatform, IsVRFoundAnswersByTheHeadsetPaths) {
  constexpr std::pair<u16, u16> kHeadsets[] = {
      {0x0BB4, 0x2C87}, {0x2833, 0x0021}, {0x2833, 0x0001}};
  bool headset = false;
  for (const Interface& i : Interfaces())
    for (auto [vendor, product] : kHeadsets)
      headset = headset || (InPresenceWalk(i) && HexAt(i.path, kVendorDigits, vendor, 4) &&
                            HexAt(i.path, kProductDigits, product, 4));
  EXPECT_EQ(klav.IsVRFound(), headset ? 1 : 0);
}

// Pairs an export with the mode it is expected to open with. The probes use the mode to work out
// the right answer, so an entry whose mode differs from what the export really does fails the
// shape comparison.
struct Variant {
  const char* name;
  OpenMode mode;
  void* (*open)(const Query&, u16 occurrence);  // null: openMyDevice_Overlapped_Test with mode
};

// Whether a mode can open a device at all is left to the probes, so the create-new entry needs no
// special case: where the platform refuses it, null is expected.
const Variant kVariants[] = {
    {"openMyDevice", kWriteOnly,
     [](const Query& q, u16 occurrence) {
       return Dll().openMyDevice(q.vendorId, q.productId, q.interfaceNumber, q.collection,
                                 occurrence);
     }},
    {"openMyDevice_Overlapped", kOverlapped,
     [](const Query& q, u16 occurrence) {
       return Dll().openMyDevice_Overlapped(q.vendorId, q.productId, q.interfaceNumber,
                                            q.collection, occurrence);
     }},
    {"openMyDevice_Read", kReadWrite,
     [](const Query& q, u16 occurrence) {
       return Dll().openMyDevice_Read(q.vendorId, q.productId, q.interfaceNumber, q.collection,
                                      occurrence);
     }},
    {"openMyDevice_Overlapped_Test read-only",
     {GENERIC_READ, kShareReadWrite, OPEN_EXISTING, 0},
     nullptr},
    {"openMyDevice_Overlapped_Test exclusive overlapped",
     {GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, FILE_FLAG_OVERLAPPED},
     nullptr},
    {"openMyDevice_Overlapped_Test create-new",
     {GENERIC_READ, kShareReadWrite, CREATE_NEW, 0},
     nullptr},
};

// The named exports carry their mode inside, so only the test export is handed the mode's four
// fields.
void* OpenWith(const Variant& variant, const Query& q, u16 occurrence) {
  if (variant.open) return variant.open(q, occurrence);
  const OpenMode& m = variant.mode;
  return Dll().openMyDevice_Overlapped_Test(q.vendorId, q.productId, q.interfaceNumber,
                                            q.collection, occurrence, m.access, m.share, m.creation,
                                            m.flags);
}

// Repeats the library's walk on probe results: for each variant, query and occurrence it picks the
// interface that should be opened, then checks that the returned handle has the right IDs and was
// opened the right way.
TEST_F(RealPlatform, OpeningWalkReturnsTheInterfaceThePathTestAndAttributesAccept) {
  const std::vector<Query> queries = QueriesFromPlatform();
  for (const Variant& variant : kVariants) {
    // One probe for each interface, in the order of Interfaces(), so that k below indexes both
    // lists. Probing once per variant also avoids reopening every device for every query.
    std::vector<Probe> probes;
    for (const Interface& i : Interfaces()) probes.push_back(ProbeInterface(i.path, variant.mode));
    for (const Query& q : queries) {
      Numbers n = q.Low16();
      // Occurrences 0 and 1 both mean the first accepted interface and 2 means the second, because
      // the count is raised before it is compared: 1 >= 0 and 1 >= 1 hold at once, while 2 has to
      // wait for the second match.
      for (u16 occurrence : {0, 1, 2}) {
        SCOPED_TRACE(std::string(variant.name) + ", " + q.Text() + ", occurrence " +
                     std::to_string(occurrence));
        std::optional<std::size_t> expected;
        u16 accepted = 0;
        // The increment stands last in the condition, so an interface counts only after the index,
        // open, path and attribute checks have passed. The loop stops at the first hit.
        for (std::size_t k = 0; k < Interfaces().size() && !expected; ++k) {
          const Probe& p = probes[k];
          if (Interfaces()[k].memberIndex < kOpenWalkLimit && p.opens &&
              StrictPathTest(Interfaces()[k].path, n) && p.attributesOk &&
              p.attributes.VendorID == n.vendorId && p.attributes.ProductID == n.productId &&
              ++accepted >= occurrence)
            expected = k;
        }
        void* device = OpenWith(variant, q, occurrence);
        if (!expected) {
          // Failure must be null here, not the INVALID_HANDLE_VALUE that CreateFileW itself gives.
          EXPECT_EQ(device, nullptr);
        } else {
          ASSERT_NE(device, nullptr) << "expected " << Narrow(Interfaces()[*expected].path);
          HIDD_ATTRIBUTES attributes{sizeof(HIDD_ATTRIBUTES), 0, 0, 0};
          EXPECT_TRUE(HidD_GetAttributes(device, &attributes));
          EXPECT_EQ(attributes.VendorID, n.vendorId);
          EXPECT_EQ(attributes.ProductID, n.productId);
          // Opened as the variant opens, not merely opened.
          HandleShape shape = ShapeOf(device);
          // Compared with the probe's handle rather than with the requested mode, because the
          // kernel turns generic rights into specific ones when it grants access.
          EXPECT_EQ(shape.access, probes[*expected].shape.access);
          EXPECT_EQ(shape.mode, probes[*expected].shape.mode);
        }
        // Must happen before the next round: with the exclusive variant a handle left open would
        // make the following open fail. It uses the platform's close, so this test does not depend
        // on CloseDevice.
        if (device) CloseHandle(device);
      }
    }
  }
}

// The export fills a caller's array in which the slot number is the interface's index. The test
// calls it twice and checks the texts, the lifetime of the buffers and the slots that must stay
// alone.
TEST_F(RealPlatform, GetConnectedHidDevicesListsThePlatformsPaths) {
  const wchar_t untouched[] = L"untouched";
  // Eight slots more than the walk can fill, 109 in all, so that a write just past index 100 lands
  // in memory the test owns and is noticed.
  constexpr std::size_t kSlots = kPresenceWalkLimit + 8;
  // Each slot starts with the same known pointer, so an untouched slot is recognised by its
  // address.
  std::vector<const wchar_t*> first(kSlots, untouched);
  ASSERT_EQ(klav.GetConnectedHidDevices(first.data()), 1);
  std::vector<const wchar_t*> second(kSlots, untouched);
  ASSERT_EQ(klav.GetConnectedHidDevices(second.data()), 1);

  std::vector<bool> listed(kSlots, false);
  for (const Interface& i : Interfaces()) {
    if (!InPresenceWalk(i)) continue;
    listed[i.memberIndex] = true;
    SCOPED_TRACE(Narrow(i.path));
    // The first call's paths stay readable after the second call, from the same buffers.
    EXPECT_STREQ(first[i.memberIndex], i.path.c_str());
    // Compares addresses, not texts: the second call must hand out the very same buffers.
    EXPECT_EQ(second[i.memberIndex], first[i.memberIndex]);
  }
  // Covers the slots beyond the walk limit as well as any gap left by an interface that could not
  // be listed.
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    if (listed[slot]) continue;
    EXPECT_EQ(first[slot], untouched) << "entry " << slot;
  }
}

// ---- Handle operations -------------------------------------------------------------------------

// A readable, writable HID handle of the platform's own, or null when none opens that way.
HANDLE OpenAnyHidInterface() {
  for (const Interface& i : Interfaces()) {
    // Some interfaces refuse this access, typically those of keyboards and mice, so the search
    // goes on to the next one. The handle returned belongs to the caller.
    HANDLE device = Open(i.path, kReadWrite);
    if (device != INVALID_HANDLE_VALUE) return device;
  }
  return nullptr;
}

// Lengths in bytes, counting the report ID byte in front. Zero means that the device has no report
// of that kind or that its capabilities could not be read.
struct Caps {
  USHORT input = 0, output = 0, feature = 0;
};

// The preparsed data is allocated by the HID library and must be given back with its own free
// call, whether or not the capabilities could be read from it.
Caps ReportLengths(HANDLE device) {
  Caps caps;
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  if (!HidD_GetPreparsedData(device, &preparsed)) return caps;
  HIDP_CAPS hidCaps{};
  if (HidP_GetCaps(preparsed, &hidCaps) == HIDP_STATUS_SUCCESS)
    caps = {hidCaps.InputReportByteLength, hidCaps.OutputReportByteLength,
            hidCaps.FeatureReportByteLength};
  HidD_FreePreparsedData(preparsed);
  return caps;
}

// Makes each call twice with equal arguments, once through the export and once directly, and
// compares result and buffer. No particular outcome is demanded, so a device that refuses a
// request still gives a valid comparison.
TEST_F(RealPlatform, ThinWrappersHandBackWhatThePlatformAnswers) {
  HANDLE hid = OpenAnyHidInterface();
  ASSERT_NE(hid, nullptr) << "no HID interface opens for reading and writing";
  Caps caps = ReportLengths(hid);
  // A device without such a report would give length 0 and an empty vector, whose data pointer may
  // be null. The 64 bytes keep a real buffer in both calls.
  auto lengthOr64 = [](USHORT length) { return length ? u32{length} : u32{64}; };

  using Direct = BOOLEAN(__stdcall*)(HANDLE, PVOID, ULONG);
  struct Wrapper {
    const char* name;
    BufferFn exported;
    Direct direct;
    u32 length;
  };
  const Wrapper wrappers[] = {
      {"GetFeature", klav.GetFeature, HidD_GetFeature, lengthOr64(caps.feature)},
      {"SetFeature", klav.SetFeature, HidD_SetFeature, lengthOr64(caps.feature)},
      {"GetInputReport", klav.GetInputReport, HidD_GetInputReport, lengthOr64(caps.input)},
      {"SetOutputReport", klav.SetOutputReport, HidD_SetOutputReport, lengthOr64(caps.output)},
      {"GetManufacturerString", klav.GetManufacturerString, HidD_GetManufacturerString, 256},
      {"GetProductString", klav.GetProductString, HidD_GetProductString, 256},
      {"GetSerialNumberString", klav.GetSerialNumberString, HidD_GetSerialNumberString, 256},
  };
  // The second round passes a null handle, where the export must report the same failure as the
  // platform.
  for (HANDLE device : {hid, HANDLE{nullptr}}) {
    for (const Wrapper& w : wrappers) {
      SCOPED_TRACE(std::string(w.name) + (device ? " on a HID handle" : " on a null handle"));
      // Both buffers start as zeros, so bytes that neither call writes compare equal. For
      // SetFeature and SetOutputReport these zeros are the report sent to the attached device,
      // once by each path.
      std::vector<std::uint8_t> viaExport(w.length, 0), viaPlatform(w.length, 0);
      int exported = w.exported(device, viaExport.data(), w.length);
      int direct = w.direct(device, viaPlatform.data(), w.length);
      EXPECT_EQ(exported, direct);
      EXPECT_EQ(viaExport, viaPlatform);
    }

    SCOPED_TRACE(device ? "GetAttributes on a HID handle" : "GetAttributes on a null handle");
    u16 vendor = 0, product = 0, version = 0;
    int exported = klav.GetAttributes(device, &vendor, &product, &version);
    HIDD_ATTRIBUTES attributes{sizeof(HIDD_ATTRIBUTES), 0, 0, 0};
    int direct = HidD_GetAttributes(device, &attributes);
    EXPECT_EQ(exported, direct);
    // The outputs are compared only after success, since a failed call gives them no defined
    // content.
    if (direct) {
      EXPECT_EQ(vendor, attributes.VendorID);
      EXPECT_EQ(product, attributes.ProductID);
      EXPECT_EQ(version, attributes.VersionNumber);
    }
  }
  CloseHandle(hid);
}

// Reads the handle's flags without changing anything; a closed handle makes the call fail. Ask
// directly after the close, because the system can give the same value to the next handle it
// creates.
bool HandleIsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags);
}

// A temporary file, removed when its last handle closes.
HANDLE CreateTempFile() {
  wchar_t dir[MAX_PATH], path[MAX_PATH];
  // With 0 as the unique number, GetTempFileNameW picks a free name and already creates the file,
  // which is why the open below uses CREATE_ALWAYS and not CREATE_NEW.
  if (!GetTempPathW(MAX_PATH, dir) || !GetTempFileNameW(dir, L"klv", 0, path)) return nullptr;
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

TEST_F(RealPlatform, CloseDeviceOnAHidHandleAnswersByAllThreeSteps) {
  HANDLE device = OpenAnyHidInterface();
  ASSERT_NE(device, nullptr) << "no HID interface opens for reading and writing";
  // The close succeeds only if cancelling and flushing do; the platform tells on this handle.
  bool stepsSucceed = CancelIo(device) && HidD_FlushQueue(device);
  // The steps were tried on this same handle just before, so the expected result follows the
  // device instead of assuming success. The handle now belongs to CloseDevice, and the test must
  // not close it again.
  EXPECT_EQ(klav.CloseDevice(device), stepsSucceed ? 1 : 0);
  EXPECT_FALSE(HandleIsOpen(device));
}

TEST_F(RealPlatform, CloseDeviceOnAPlainFileFailsTheFlushButClosesTheHandle) {
  HANDLE file = CreateTempFile();
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(HandleIsOpen(file));
  // A result of 0 does not mean that the handle is still open: the flush fails because this is no
  // HID device, yet the close goes ahead. A caller that closes again after a 0 would be using a
  // dead handle.
  EXPECT_EQ(klav.CloseDevice(file), 0);
  EXPECT_FALSE(HandleIsOpen(file));
}

TEST_F(RealPlatform, PlainWriteAndReadMoveTheBytesOfAFile) {
  HANDLE file = CreateTempFile();
  ASSERT_NE(file, nullptr);
  const char written[] = "klav plain transfer";
  // sizeof counts the terminator, so 20 bytes are written and read back, and the string comparison
  // below finds its end inside the buffer.
  EXPECT_NE(klav.WriteDeviceOutput(file, written, sizeof written), 0);
  // The write left the file position at 20; without going back to the start the read would find
  // the end of the file.
  ASSERT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
  char read[sizeof written] = {};
  EXPECT_NE(klav.ReadDeviceInput(file, read, sizeof read), 0);
  EXPECT_STREQ(read, written);
  CloseHandle(file);
}

// Both ends of a local named pipe: the server end is opened for overlapped I/O.
class OverlappedPipe : public RealPlatform {
 protected:
  void SetUp() override {
    RealPlatform::SetUp();
    wchar_t name[64];
    // The process ID separates runs that overlap, and the serial number separates the tests within
    // one run, so no two pipes share a name.
    std::swprintf(name, 64, L"\\\\.\\pipe\\klav-real-%lu-%d", GetCurrentProcessId(), ++serial_);
    server_ = CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, kPipeBuffer,
                               kPipeBuffer, 0, nullptr);
    ASSERT_NE(server_, INVALID_HANDLE_VALUE) << GetLastError();
    // Opening the name connects the client to the waiting server end, so no separate connect step
    // is needed. This end is synchronous: the test's own reads and writes return only when they
    // are done.
    client_ =
        CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client_, INVALID_HANDLE_VALUE) << GetLastError();
  }
  // A test that gives an end away must set its member to INVALID_HANDLE_VALUE, or the handle is
  // closed twice here.
  void TearDown() override {
    if (client_ != INVALID_HANDLE_VALUE) CloseHandle(client_);
    if (server_ != INVALID_HANDLE_VALUE) CloseHandle(server_);
  }

  // The pipe's buffer takes the few bytes sent, so the write returns although no read is pending
  // at the other end.
  void SendToServer(const std::string& text) {
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(client_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    ASSERT_EQ(written, text.size());
  }

  // One overlapped read through the export, and how long the caller was held.
  struct Timed {
    int result;
    std::chrono::milliseconds held;
  };
  // Uses the steady clock, which clock adjustments do not move. The cast drops fractions, so 99.9
  // ms counts as 99 and would fall short of a 100 ms bound.
  Timed ReadOverlapped(HANDLE device, char* buffer, u32 length) {
    auto start = std::chrono::steady_clock::now();
    int result = klav.ReadDeviceInput_Overlapped(device, buffer, length);
    auto held = std::chrono::steady_clock::now() - start;
    return {result, std::chrono::duration_cast<std::chrono::milliseconds>(held)};
  }

  static constexpr DWORD kPipeBuffer = 4096;
  // Static because GoogleTest builds a new fixture object for each test; an ordinary member would
  // start again from 0 and repeat the pipe name.
  static inline int serial_ = 0;
  HANDLE server_ = INVALID_HANDLE_VALUE;
  HANDLE client_ = INVALID_HANDLE_VALUE;
};

// The shortest time an overlapped transfer that does not complete must hold its caller.
constexpr std::chrono::milliseconds kTransferLimit{100};
// Only tells a time-out from a hang. It is far above the 100 ms limit so that a busy machine does
// not fail the test.
constexpr std::chrono::milliseconds kGenerousCeiling{5000};

TEST_F(OverlappedPipe, ReadWithNothingToReadTimesOutAndTakesNoLaterData) {
  char buffer[16] = {};
  Timed first = ReadOverlapped(server_, buffer, 4);
  EXPECT_EQ(first.result, 0);
  EXPECT_GE(first.held, kTransferLimit);
  EXPECT_LT(first.held, kGenerousCeiling);

  // The abandoned read is gone: data sent afterwards goes to the next read, whole.
  SendToServer("late");
  // If the first read were still queued in the pipe, it would take these four bytes and this read
  // would time out with 0.
  Timed second = ReadOverlapped(server_, buffer, 4);
  EXPECT_EQ(second.result, 1);
  EXPECT_EQ(std::string(buffer, 4), "late");
}

TEST_F(OverlappedPipe, ReadWithDataWaitingCompletesAndLeavesTheEventClear) {
  SendToServer("ping");
  char buffer[16] = {};
  EXPECT_EQ(ReadOverlapped(server_, buffer, 4).result, 1);
  EXPECT_EQ(std::string(buffer, 4), "ping");

  // A read that cannot start signals nothing: only a signal left over from the completed read
  // could answer 1 here.
  Timed unstarted = ReadOverlapped(nullptr, buffer, 4);
  EXPECT_EQ(unstarted.result, 0);
  // Even a read that could not start waits out the full limit before it answers, so a quick 0
  // would also be a failure.
  EXPECT_GE(unstarted.held, kTransferLimit);
}

TEST_F(OverlappedPipe, WriteCompletesReachesTheOtherEndAndLeavesTheEventClear) {
  // Nobody is reading yet, but the bytes fit into the pipe's buffer, so the write can complete and
  // answer 1 before the client reads.
  EXPECT_EQ(klav.WriteDeviceOutput_Overlapped(server_, "pong", 4), 1);
  char buffer[4] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(client_, buffer, sizeof buffer, &read, nullptr));
  // The text arrives without a terminator, so the string is built from the number of bytes read.
  EXPECT_EQ(std::string(buffer, read), "pong");

  // As for the read: a write that cannot start answers 0 only if the event was left clear.
  EXPECT_EQ(klav.WriteDeviceOutput_Overlapped(nullptr, "pong", 4), 0);
}

// The device went away under a pending read: the transfer completes, and with an error.
TEST_F(OverlappedPipe, ReadWhoseWriterClosesWhileItIsPendingAnswersZero) {
  char buffer[16] = {};
  // The closing thread takes over the client end; leaving the invalid value behind keeps TearDown
  // from closing it a second time.
  HANDLE writer = std::exchange(client_, INVALID_HANDLE_VALUE);
  HANDLE running = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(running, nullptr);
  // Well inside the read's 100 ms: the read is pending by then and still waiting.
  constexpr DWORD kCloseAfterMs = 30;
  std::thread closer([&] {
    SetEvent(running);
    Sleep(kCloseAfterMs);
    CloseHandle(writer);
  });
  // Waits until the thread is really running, so that its 30 ms delay and the read below start at
  // about the same time, whatever the thread's start-up took.
  ASSERT_EQ(WaitForSingleObject(running, kGenerousCeiling.count()), WAIT_OBJECT_0);
  SetLastError(ERROR_SUCCESS);
  int result = klav.ReadDeviceInput_Overlapped(server_, buffer, 4);
  // Must be taken before anything else: the join and the close below are system calls too and may
  // replace the error code.
  DWORD error = GetLastError();
  closer.join();
  CloseHandle(running);

  EXPECT_EQ(result, 0);
  // The platform's reason is what the transfer's own status said: the answer did not come from
  // the time-out, whose cancel and flush would have left another one.
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_BROKEN_PIPE));
}

// ---- Null pointers -----------------------------------------------------------------------------

TEST_F(RealPlatform, NullPointersAnswerFailureWithoutAPlatformCall) {
  using InfoFn = int (*)(u32*, u32*, u32*, u32*, u32*);
  using DisplayModeFn =
      int (*)(std::uint8_t, std::uint8_t*, std::uint8_t*, std::uint8_t*, std::uint8_t*);
  using MessageFn = int (*)(const std::uint8_t*, u32);
  using UploadFn = int (*)(const std::uint8_t*, u32, int);
  using FileBufferFn = std::uint8_t* (*)(std::string, u32*);
  // These exports are not members of Klav, so they are looked up here with local signatures. Get
  // records a failed lookup in missing, which is checked once below.
  auto GetDeviceInfo = klav.Get<InfoFn>("GetDeviceInfo");
  auto GetDisplayMode = klav.Get<DisplayModeFn>("GetDisplayMode");
  auto SendHostMsg = klav.Get<MessageFn>("SendHostMsg");
  auto UploadImage = klav.Get<UploadFn>("UploadImage_Dynamic");
  auto UploadVideo = klav.Get<UploadFn>("UploadVideo_Dynamic");
  // Takes a std::string by value across the library boundary, so the test and the library must be
  // built with the same C++ runtime and string layout.
  auto GetFileBuffer = klav.Get<FileBufferFn>("GetFileBuffer");
  ASSERT_FALSE(klav.missing);

  // The handles are real and open, so a failure below can come from the null pointer alone and not
  // from a bad handle.
  HANDLE hid = OpenAnyHidInterface();
  ASSERT_NE(hid, nullptr) << "no HID interface opens for reading and writing";
  HANDLE file = CreateTempFile();
  ASSERT_NE(file, nullptr);
  char dir[MAX_PATH], path[MAX_PATH];
  ASSERT_TRUE(GetTempPathA(MAX_PATH, dir) && GetTempFileNameA(dir, "klv", 0, path));

  // A marker value set before each call. A platform call that failed would normally replace it, so
  // finding it unchanged shows that the export returned before reaching one.
  constexpr DWORD kUntouchedError = 0x2A2A2A2A;
  // A count of 1 is the smallest that makes an export read or write through the pointer.
  for (const u32 n : {1u, 16u}) {
    u16 word16 = 0;
    u32 word32 = 0;
    std::uint8_t byte = 0, area[16];
    // The lambdas capture by reference and are rebuilt for each count. Entries that do not use n
    // simply run twice with the same arguments.
    const std::pair<const char*, std::function<int()>> calls[] = {
        {"GetAttributes", [&] { return klav.GetAttributes(hid, nullptr, &word16, &word16); }},
        {"GetAttributesVersion",
         [&] { return klav.GetAttributes(hid, &word16, &word16, nullptr); }},
        {"GetFeature", [&] { return klav.GetFeature(hid, nullptr, n); }},
        {"SetFeature", [&] { return klav.SetFeature(hid, nullptr, n); }},
        {"GetInputReport", [&] { return klav.GetInputReport(hid, nullptr, n); }},
        {"SetOutputReport", [&] { return klav.SetOutputReport(hid, nullptr, n); }},
        {"GetManufacturerString", [&] { return klav.GetManufacturerString(hid, nullptr, n); }},
        {"GetProductString", [&] { return klav.GetProductString(hid, nullptr, n); }},
        {"GetSerialNumberString", [&] { return klav.GetSerialNumberString(hid, nullptr, n); }},
        {"ReadDeviceInput", [&] { return klav.ReadDeviceInput(file, nullptr, n); }},
        {"WriteDeviceOutput", [&] { return klav.WriteDeviceOutput(file, nullptr, n); }},
        {"ReadDeviceInput_Overlapped",
         [&] { return klav.ReadDeviceInput_Overlapped(file, nullptr, n); }},
        {"WriteDeviceOutput_Overlapped",
         [&] { return klav.WriteDeviceOutput_Overlapped(file, nullptr, n); }},
        {"GetConnectedHidDevices", [&] { return klav.GetConnectedHidDevices(nullptr); }},
        {"GetDeviceInfo",
         [&] { return GetDeviceInfo(&word32, &word32, &word32, &word32, nullptr); }},
        {"GetDisplayMode", [&] { return GetDisplayMode(7, nullptr, &byte, &byte, area); }},
        {"SendHostMsg", [&] { return SendHostMsg(nullptr, 5); }},
        {"UploadImage_Dynamic", [&] { return UploadImage(nullptr, 5, 0); }},
        {"UploadVideo_Dynamic", [&] { return UploadVideo(nullptr, 5, 90); }},
        {"GetFileBuffer",
         [&] {
           std::uint8_t* buffer = GetFileBuffer(path, nullptr);
           return buffer == nullptr ? 0 : 1;
         }},
    };
    for (const auto& [name, call] : calls) {
      SCOPED_TRACE(std::string(name) + " with a count of " + std::to_string(n));
      SetLastError(kUntouchedError);
      EXPECT_EQ(call(), 0);
      EXPECT_EQ(GetLastError(), kUntouchedError);
    }
  }
  // Unlike the file from CreateTempFile, this one was made by GetTempFileNameA and does not vanish
  // on its own.
  DeleteFileA(path);
  CloseHandle(file);
  CloseHandle(hid);
}

// ---- Path reads --------------------------------------------------------------------------------

// Only a regular file is read: a device name, with or without an extension, and a directory
// answer null at once with the size untouched; a file reads whole.
TEST_F(RealPlatform, PathReadsTakeRegularFilesOnly) {
  using FileBufferFn = std::uint8_t* (*)(std::string, u32*);
  auto GetFileBuffer = klav.Get<FileBufferFn>("GetFileBuffer");
  ASSERT_FALSE(klav.missing);
  char dir[MAX_PATH], path[MAX_PATH];
  ASSERT_TRUE(GetTempPathA(MAX_PATH, dir) && GetTempFileNameA(dir, "klv", 0, path));
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "bytes", 5, &written, nullptr) && written == 5);
  // Must come before the export reads the file: it was opened with share mode 0, so another open
  // would be refused while this handle lives.
  CloseHandle(file);

  // A marker no result here would produce, which shows that size was not written on failure, not
  // even with 0.
  constexpr u32 kUntouched = 0xA5A5A5A5;
  for (std::string unreadable :
       {std::string("NUL"), std::string("CON"), std::string("nul.png"), std::string(dir)}) {
    SCOPED_TRACE(unreadable);
    u32 size = kUntouched;
    std::uint8_t* buffer = GetFileBuffer(unreadable, &size);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, kUntouched);
    // Does nothing for the expected null; it frees the buffer in case the expectation above
    // failed.
    delete[] buffer;
  }
  u32 size = kUntouched;
  std::uint8_t* buffer = GetFileBuffer(path, &size);
  ASSERT_NE(buffer, nullptr);
  // The length comes from size alone, so the buffer need not end with a terminator.
  EXPECT_EQ(std::string(buffer, buffer + size), "bytes");
  // The caller owns the buffer and frees it with delete[], so the library must allocate it with
  // new[] from the same runtime heap.
  delete[] buffer;
  DeleteFileA(path);
}

// ---- The all-ones handle -----------------------------------------------------------------------

TEST_F(RealPlatform, AllOnesHandleAnswersZeroEverywhereWithoutAPlatformCall) {
  // This is the value CreateFileW returns on failure, so a host that skips its check passes it on.
  // Windows also uses it as the pseudo-handle of the current process, so not every system call
  // would reject it.
  void* const h = INVALID_HANDLE_VALUE;
  constexpr std::uint8_t kFill = 0xA5;
  // Shared by the three attribute outputs, which only the GetAttributes entry passes on; one check
  // after the loop is therefore enough.
  constexpr u16 kUnwritten = 0xBEEF;
  constexpr DWORD kUntouchedError = 0x2A2A2A2A;
  std::uint8_t b[64];
  const u32 n = sizeof b;
  u16 vendor = kUnwritten, product = kUnwritten, version = kUnwritten;
  const std::pair<const char*, std::function<int()>> calls[] = {
      {"CloseDevice", [&] { return klav.CloseDevice(h); }},
      {"GetAttributes", [&] { return klav.GetAttributes(h, &vendor, &product, &version); }},
      {"GetFeature", [&] { return klav.GetFeature(h, b, n); }},
      {"SetFeature", [&] { return klav.SetFeature(h, b, n); }},
      {"GetInputReport", [&] { return klav.GetInputReport(h, b, n); }},
      {"SetOutputReport", [&] { return klav.SetOutputReport(h, b, n); }},
      {"GetManufacturerString", [&] { return klav.GetManufacturerString(h, b, n); }},
      {"GetProductString", [&] { return klav.GetProductString(h, b, n); }},
      {"GetSerialNumberString", [&] { return klav.GetSerialNumberString(h, b, n); }},
      {"ReadDeviceInput", [&] { return klav.ReadDeviceInput(h, b, n); }},
      {"WriteDeviceOutput", [&] { return klav.WriteDeviceOutput(h, b, n); }},
      {"ReadDeviceInput_Overlapped", [&] { return klav.ReadDeviceInput_Overlapped(h, b, n); }},
      {"WriteDeviceOutput_Overlapped", [&] { return klav.WriteDeviceOutput_Overlapped(h, b, n); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    // Refilled before each call, so that a changed byte is blamed on the export named in the
    // trace.
    std::memset(b, kFill, sizeof b);
    // A platform call on the handle would fail and leave its own error code behind.
    SetLastError(kUntouchedError);
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(GetLastError(), kUntouchedError);
    // Fatal on purpose of brevity: the first changed byte ends the test instead of reporting up to
    // 64 of them.
    for (std::uint8_t byte : b) ASSERT_EQ(byte, kFill);
  }
  EXPECT_EQ(vendor, kUnwritten);
  EXPECT_EQ(product, kUnwritten);
  EXPECT_EQ(version, kUnwritten);
}

}  // namespace
