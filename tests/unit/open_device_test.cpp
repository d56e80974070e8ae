// The opening walk of the openMyDevice exports, as the platform sees it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "klav.h"
#include "sim/sim.h"
#include "sim_fixture.h"

namespace {

using platform::HANDLE;
using simtest::CallsOn;
using simtest::OpenedHandles;
using simtest::PathOpenedAs;

constexpr std::uint16_t kVendor = 0x7e1a;
constexpr std::uint16_t kProduct = 0x3c52;
constexpr std::uint16_t kOtherProduct = 0x3c53;
constexpr platform::DWORD kShareReadWrite = platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE;

using Opener = std::function<void*(std::uint32_t vendorId, std::uint32_t productId,
                                   std::uint32_t interfaceNumber, std::uint32_t collection,
                                   std::uint32_t occurrence)>;

// Every handle the walk opened is closed once, except the one it returned, which stays open.
void ExpectOnlyOpen(HANDLE kept) {
  for (HANDLE handle : OpenedHandles())
    EXPECT_EQ(CallsOn(sim::Op::CloseHandle, handle), handle == kept ? 0u : 1u);
  std::vector<HANDLE> open;
  // With a null `kept` the expected list stays empty, so the check then demands that no file is
  // left open at all.
  if (kept) open.push_back(kept);
  EXPECT_EQ(sim::OpenFiles(), open);
}

struct Variant {
  const char* name;
  Opener open;
  platform::DWORD access, shareMode, creation, flags;
  // Bus index of the interface returned when the first of two matching interfaces refuses
  // read access.
  std::size_t opened;
};

void PrintTo(const Variant& param, std::ostream* os) {
  *os << param.name;
}

// `opened` follows from the access each row asks for. openMyDevice requests write only, so an
// interface refusing GENERIC_READ still opens and index 0 comes back. The other rows include
// GENERIC_READ, are refused at index 0 and go on to index 1.
const Variant kVariants[] = {
    {"openMyDevice", openMyDevice, platform::GENERIC_WRITE, kShareReadWrite,
     platform::OPEN_EXISTING, 0, 0},
    {"openMyDevice_Overlapped", openMyDevice_Overlapped,
     platform::GENERIC_READ | platform::GENERIC_WRITE, kShareReadWrite, platform::OPEN_EXISTING,
     platform::FILE_FLAG_OVERLAPPED | platform::FILE_ATTRIBUTE_NORMAL, 1},
    {"openMyDevice_Read", openMyDevice_Read, platform::GENERIC_READ | platform::GENERIC_WRITE,
     kShareReadWrite, platform::OPEN_EXISTING, 0, 1},
    {"openMyDevice_Overlapped_Test",
     [](std::uint32_t v, std::uint32_t p, std::uint32_t i, std::uint32_t c, std::uint32_t o) {
       // This export takes the four open parameters from its caller. The row repeats the same four
       // as expected values, so a parameter dropped or swapped on the way shows up.
       return openMyDevice_Overlapped_Test(v, p, i, c, o, platform::GENERIC_READ,
                                           platform::FILE_SHARE_WRITE, platform::OPEN_EXISTING,
                                           platform::FILE_FLAG_OVERLAPPED);
     },
     platform::GENERIC_READ, platform::FILE_SHARE_WRITE, platform::OPEN_EXISTING,
     platform::FILE_FLAG_OVERLAPPED, 1},
};

class OpenVariant : public simtest::SimTestWithParam<Variant> {};

TEST_P(OpenVariant, OpensEveryPathWithItsParameters) {
  const Variant& variant = GetParam();
  std::size_t readRefused = sim::AttachHid(kVendor, kProduct, 0, 1);
  sim::InterfaceAt(readRefused).refusedAccess = platform::GENERIC_READ;
  sim::AttachHid(kVendor, kProduct, 0, 2);

  HANDLE device = variant.open(kVendor, kProduct, 0, 0, 1);

  ASSERT_NE(device, nullptr);
  EXPECT_EQ(PathOpenedAs(device), sim::InterfaceAt(variant.opened).path);
  auto opens = sim::Calls(sim::Op::CreateFile);
  // The opened index also fixes the number of attempts: 0 means one CreateFile, 1 means the
  // refused attempt and then the accepted one.
  ASSERT_EQ(opens.size(), variant.opened + 1);
  // The refused attempt is in this list too, so falling back to weaker parameters after a refusal
  // would fail here. `a` to `d` are access, share mode, creation and flags.
  for (const sim::Call& open : opens) {
    EXPECT_EQ(open.a, variant.access);
    EXPECT_EQ(open.b, variant.shareMode);
    EXPECT_EQ(open.c, variant.creation);
    EXPECT_EQ(open.d, variant.flags);
  }
  ExpectOnlyOpen(device);
}

INSTANTIATE_TEST_SUITE_P(Exports, OpenVariant, ::testing::ValuesIn(kVariants), simtest::kCaseName);

struct WalkCase {
  const char* name;
  std::function<void()> attach;
  std::uint32_t vendorId, productId, interfaceNumber, collection, occurrence;
  // Bus index of the interface whose handle is returned; none for a null result.
  std::optional<std::size_t> opened;
  // False only where the device list itself cannot be had; there is then nothing to destroy.
  bool listObtained = true;
};

void PrintTo(const WalkCase& param, std::ostream* os) {
  *os << param.name;
}

// Three interfaces with the requested IDs behind an interface of another product; their
// collection fields keep the paths apart.
void OtherThenThreeMatching() {
  // The other product takes bus index 0, so the matching interfaces get 1, 2 and 3, and occurrence
  // n from 1 to 3 lands on index n.
  sim::AttachHid(kVendor, kOtherProduct, 0, 1);
  for (unsigned collection : {1u, 2u, 3u}) sim::AttachHid(kVendor, kProduct, 0, collection);
}

// A matching interface spoiled by `spoil`, then one that is not.
std::function<void()> SpoiledThenMatching(std::function<void(sim::Interface&)> spoil) {
  // `spoil` is captured by copy because the returned function outlives this call: it sits in the
  // table until its test runs.
  return [spoil] {
    // The spoiled interface has index 0 and the good one index 1, so a row expecting 1 shows that
    // the spoiled one was skipped without being counted as an occurrence.
    spoil(sim::InterfaceAt(sim::AttachHid(kVendor, kProduct, 0, 1)));
    sim::AttachHid(kVendor, kProduct, 0, 2);
  };
}

// In UpperHalvesIgnored each number is cut to its low 16 bits: occurrence 0x00040002 counts as 2
// and interface number 0x00020000 as 0, which gives index 2. The rows with a zero ID attach an
// interface that really has that ID and still expect null, so zero is refused rather than
// unmatched.
const WalkCase kWalkCases[] = {
    {"FirstAccepted", OtherThenThreeMatching, kVendor, kProduct, 0, 0, 1, 1},
    {"OccurrenceZeroIsTheFirst", OtherThenThreeMatching, kVendor, kProduct, 0, 0, 0, 1},
    {"OccurrenceTwoIsTheSecond", OtherThenThreeMatching, kVendor, kProduct, 0, 0, 2, 2},
    {"OccurrenceThreeIsTheThird", OtherThenThreeMatching, kVendor, kProduct, 0, 0, 3, 3},
    {"OccurrenceBeyondTheAccepted", [] { sim::AttachHid(kVendor, kProduct, 0, 1); }, kVendor,
     kProduct, 0, 0, 2, std::nullopt},
    {"UpperHalvesIgnored", OtherThenThreeMatching, 0xabcd0000u | kVendor, 0x00010000u | kProduct,
     0x00020000, 0x00030000, 0x00040002, 2},
    {"VendorZero", [] { simtest::AttachPath(sim::MakePath(0, kProduct, 0), 0, kProduct); }, 0,
     kProduct, 0, 0, 1, std::nullopt},
    {"ProductZero", [] { simtest::AttachPath(sim::MakePath(kVendor, 0, 0), kVendor, 0); }, kVendor,
     0, 0, 0, 1, std::nullopt},
    {"AttributesReportOtherIds",
     SpoiledThenMatching([](sim::Interface& i) { i.productId = kOtherProduct; }), kVendor, kProduct,
     0, 0, 1, 1},
    {"AttributesReportOtherVendor",
     SpoiledThenMatching([](sim::Interface& i) { i.vendorId = kVendor + 1; }), kVendor, kProduct, 0,
     0, 1, 1},
    {"AttributesQueryFails",
     SpoiledThenMatching([](sim::Interface& i) { i.attributesFail = true; }), kVendor, kProduct, 0,
     0, 1, 1},
    {"OpenRefused",
     SpoiledThenMatching([](sim::Interface& i) { i.refusedAccess = platform::GENERIC_WRITE; }),
     kVendor, kProduct, 0, 0, 1, 1},
    {"DetailSizeUnknown",
     SpoiledThenMatching([](sim::Interface& i) { i.detailFault = sim::DetailFault::SizeUnknown; }),
     kVendor, kProduct, 0, 0, 1, 1},
    {"DetailFetchFails",
     SpoiledThenMatching([](sim::Interface& i) { i.detailFault = sim::DetailFault::FetchFails; }),
     kVendor, kProduct, 0, 0, 1, 1},
    {"NoInterfaces", [] {}, kVendor, kProduct, 0, 0, 1, std::nullopt},
    {"ListUnavailable",
     [] {
       // A matching interface is present, so the null result comes from the failed list and not
       // from an empty bus.
       sim::AttachHid(kVendor, kProduct, 0);
       sim::FailNext(sim::Op::GetClassDevs);
     },
     kVendor, kProduct, 0, 0, 1, std::nullopt, false},
};

class OpenWalk : public simtest::SimTestWithParam<WalkCase> {};

TEST_P(OpenWalk, ReturnsTheChosenInterfaceAndReleasesTheRest) {
  const WalkCase& test = GetParam();
  test.attach();

  HANDLE device = openMyDevice_Read(test.vendorId, test.productId, test.interfaceNumber,
                                    test.collection, test.occurrence);

  if (test.opened) {
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(PathOpenedAs(device), sim::InterfaceAt(*test.opened).path);
    // The walk stops at the interface it returns.
    EXPECT_EQ(sim::Calls(sim::Op::EnumInterfaces).back().a, *test.opened);
  } else {
    EXPECT_EQ(device, nullptr);
  }
  // Each interface whose path was fetched is opened once, before any test of it.
  auto details = sim::Calls(sim::Op::GetInterfaceDetail);
  // Counts the successful detail calls with `b` equal to 1, the ones that fetched a path. When the
  // first of two interfaces fails its fetch, one is counted and one CreateFile is expected; for
  // occurrence 2 behind the other product, indexes 0, 1 and 2 give three of each.
  auto fetched = std::count_if(details.begin(), details.end(),
                               [](const sim::Call& call) { return call.b == 1 && call.result; });
  EXPECT_EQ(sim::Calls(sim::Op::CreateFile).size(), static_cast<std::size_t>(fetched));
  ExpectOnlyOpen(device);

  // One list must serve the whole walk. The assertion is fatal because front() on an empty vector
  // is undefined.
  ASSERT_EQ(sim::Calls(sim::Op::GetClassDevs).size(), 1u);
  EXPECT_EQ(sim::Calls(sim::Op::GetClassDevs).front().a,
            platform::DIGCF_PRESENT | platform::DIGCF_DEVICEINTERFACE);
  // A list that was obtained is destroyed once whatever the outcome, null results included; a
  // failed GetClassDevs leaves nothing to destroy.
  EXPECT_EQ(sim::Calls(sim::Op::DestroyList).size(), test.listObtained ? 1u : 0u);
  EXPECT_EQ(sim::OpenLists(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenWalk, ::testing::ValuesIn(kWalkCases), simtest::kCaseName);

}  // namespace
