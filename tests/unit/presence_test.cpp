// Presence queries: what they find, count and list, read from device paths alone.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <thread>

#include "klav.h"
#include "sim/sim.h"
#include "sim_fixture.h"

namespace {

// This pair is none of the headset pairs, so devices with it serve as ordinary ones that IsVRFound
// must pass over.
constexpr std::uint16_t kVendor = 0x7e1a;
constexpr std::uint16_t kProduct = 0x3c52;
// One of the pairs IsVRFound recognises, so the same attached interfaces can satisfy all the
// queries in the table below.
constexpr std::uint16_t kHeadsetVendor = 0x2833;
constexpr std::uint16_t kHeadsetProduct = 0x0001;
// The caller's array has room for the 101 entries the query can write, and a margin.
constexpr std::size_t kEntries = 128;
// Marks entries the query did not write. It is compared by address, which keeps it apart from a
// null pointer and from any path handed out.
const klav_wchar* const kUntouched = reinterpret_cast<const klav_wchar*>(u"untouched");

using Paths = std::array<const klav_wchar*, kEntries>;

Paths UntouchedPaths() {
  Paths paths;
  paths.fill(kUntouched);
  return paths;
}

// The queries read paths only: they open nothing and leave no list behind.
class Presence : public simtest::SimTest {
 protected:
  void TearDown() override {
    EXPECT_TRUE(sim::Calls(sim::Op::CreateFile).empty());
    EXPECT_TRUE(sim::Calls(sim::Op::GetAttributes).empty());
    EXPECT_EQ(sim::OpenLists(), 0u);
  }
};

template <typename Param>
class PresenceWithParam : public Presence, public ::testing::WithParamInterface<Param> {};

// Puts one export behind a call without arguments, so the tests of the list walk can run unchanged
// over all the queries.
struct Query {
  const char* name;
  std::function<int()> run;
  // The answers for two interfaces of the headset below, and when none qualifies.
  int found;
  int nothingFound;
  // Whether the walk ends at the first hit.
  bool stopsAtHit;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be shown as
// the raw bytes of the object.
void PrintTo(const Query& param, std::ostream* os) {
  *os << param.name;
}

// GetConnectedHidDevices answers 1 whether or not it finds anything, so its two expected answers
// are equal and only the call log and the array tell the cases apart.
const Query kQueries[] = {
    {"IsDeviceConnect", [] { return IsDeviceConnect(kHeadsetVendor, kHeadsetProduct, 0, 0); }, 1, 0,
     true},
    {"IsDeviceConnect_Number",
     [] { return IsDeviceConnect_Number(kHeadsetVendor, kHeadsetProduct, 0, 0); }, 2, 0, false},
    {"GetConnectedHidDevices",
     [] {
       Paths paths = UntouchedPaths();
       return GetConnectedHidDevices(paths.data());
     },
     1, 1, false},
    {"IsVRFound", [] { return IsVRFound(); }, 1, 0, true},
};

class PresenceQuery : public PresenceWithParam<Query> {};

// Both interfaces qualify, which separates the two kinds of walk: one that stops at a hit asks
// once, one that goes on asks for both and then meets the end.
TEST_P(PresenceQuery, WalkEndsAtHitOrEndAndDestroysItsList) {
  const Query& query = GetParam();
  sim::AttachHid(kHeadsetVendor, kHeadsetProduct, 0, 1);
  sim::AttachHid(kHeadsetVendor, kHeadsetProduct, 0, 2);

  EXPECT_EQ(query.run(), query.found);

  auto enums = sim::Calls(sim::Op::EnumInterfaces);
  // A walk to the end asks once more than there are interfaces.
  EXPECT_EQ(enums.size(), query.stopsAtHit ? 1u : 3u);
  // A walk that returns early has to destroy its list too, or TearDown would find it open.
  EXPECT_EQ(sim::Calls(sim::Op::DestroyList).size(), 1u);
}

// When the list cannot be made there is no handle to walk or to destroy, so neither call may
// follow.
TEST_P(PresenceQuery, WithoutListFindsNothingAndDestroysNothing) {
  const Query& query = GetParam();
  sim::AttachHid(kHeadsetVendor, kHeadsetProduct, 0);
  sim::FailNext(sim::Op::GetClassDevs);

  EXPECT_EQ(query.run(), query.nothingFound);

  EXPECT_TRUE(sim::Calls(sim::Op::EnumInterfaces).empty());
  EXPECT_TRUE(sim::Calls(sim::Op::DestroyList).empty());
}

// Covers both ways of missing a path: the size query gives no size, or the fetch after it fails.
// Either one costs only that interface and does not end the walk.
TEST_P(PresenceQuery, SkipsInterfaceWithoutDetail) {
  const Query& query = GetParam();
  sim::InterfaceAt(sim::AttachHid(kHeadsetVendor, kHeadsetProduct, 0, 1)).detailFault =
      sim::DetailFault::FetchFails;
  sim::InterfaceAt(sim::AttachHid(kHeadsetVendor, kHeadsetProduct, 0, 2)).detailFault =
      sim::DetailFault::SizeUnknown;

  EXPECT_EQ(query.run(), query.nothingFound);

  // No interface qualifies, so even the queries that stop at a hit go through both and ask a third
  // time.
  EXPECT_EQ(sim::Calls(sim::Op::EnumInterfaces).size(), 3u);
  EXPECT_EQ(sim::Calls(sim::Op::DestroyList).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Exports, PresenceQuery, ::testing::ValuesIn(kQueries), simtest::kCaseName);

struct CountCase {
  const char* name;
  std::function<void()> attach;
  std::uint32_t interfaceNumber, collection;
  int count;
};

void PrintTo(const CountCase& param, std::ostream* os) {
  *os << param.name;
}

// For interface 0 three of these five count: the plain one, the one with collection 1, and the one
// whose path has no interface field. Interface 1 matches one, and the neighbouring product ID
// drops out.
void CompositeInterfaces() {
  sim::AttachHid(kVendor, kProduct, 0);
  sim::AttachHid(kVendor, kProduct, 1);
  sim::AttachHid(kVendor, kProduct, 0, 1);
  sim::AttachHid(kVendor, kProduct, std::nullopt);
  sim::AttachHid(kVendor, kProduct + 1, 0);
}

// Collection 0 in a query filters nothing and counts both, while 2 selects the second alone and 3
// matches neither.
void TwoCollections() {
  sim::AttachHid(kVendor, kProduct, 0, 1);
  sim::AttachHid(kVendor, kProduct, 0, 2);
}

const CountCase kCountCases[] = {
    {"InterfaceZeroCountsField00AndNoField", CompositeInterfaces, 0, 0, 3},
    {"InterfaceOne", CompositeInterfaces, 1, 0, 1},
    {"InterfaceTwo", CompositeInterfaces, 2, 0, 0},
    {"CollectionZeroCountsEachCollection", TwoCollections, 0, 0, 2},
    {"CollectionTwo", TwoCollections, 0, 2, 1},
    {"CollectionThree", TwoCollections, 0, 3, 0},
};

class CountQuery : public PresenceWithParam<CountCase> {};

TEST_P(CountQuery, CountsInterfacesPassingThePathTest) {
  const CountCase& test = GetParam();
  test.attach();
  // Each call counts from zero.
  for (int call = 0; call < 2; ++call)
    EXPECT_EQ(IsDeviceConnect_Number(kVendor, kProduct, test.interfaceNumber, test.collection),
              test.count);
}

INSTANTIATE_TEST_SUITE_P(Cases, CountQuery, ::testing::ValuesIn(kCountCases), simtest::kCaseName);

struct HeadsetCase {
  const char* name;
  std::u16string path;
  bool found;
};

void PrintTo(const HeadsetCase& param, std::ostream* os) {
  *os << param.name;
}

// The three hits differ in interface and collection, which must not matter. The misses show that
// vendor and product have to belong to the same pair, that upper-case hex digits do not match, and
// that a path ending inside the product field is refused.
const HeadsetCase kHeadsetCases[] = {
    {"First", sim::MakePath(0x0bb4, 0x2c87, 0), true},
    {"Second", sim::MakePath(0x2833, 0x0021), true},
    {"Third", sim::MakePath(0x2833, 0x0001, 3, 7), true},
    {"VendorOfOnePairProductOfAnother", sim::MakePath(0x2833, 0x2c87, 0), false},
    {"ProductOfOnePairVendorOfAnother", sim::MakePath(0x0bb4, 0x0021, 0), false},
    {"UpperCase", u"\\\\?\\hid#vid_0BB4&pid_2C87&mi_00#", false},
    {"ShortPath", u"\\\\?\\hid#vid_2833&pid_00", false},
};

class HeadsetQuery : public PresenceWithParam<HeadsetCase> {};

TEST_P(HeadsetQuery, RecognisesThePairs) {
  const HeadsetCase& test = GetParam();
  // An ordinary device comes first, so the query has to walk past a miss before it reaches the
  // path under test.
  sim::AttachHid(kVendor, kProduct, 0);
  // The device reports zero for both IDs, so a hit can come only from the text of the path.
  simtest::AttachPath(test.path, 0, 0);
  EXPECT_EQ(IsVRFound(), test.found ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Pairs, HeadsetQuery, ::testing::ValuesIn(kHeadsetCases),
                         simtest::kCaseName);

// An entry's index is the interface's index in the list. A path that cannot be fetched leaves its
// entry unwritten, and the ones behind it do not move up.
TEST_F(Presence, ConnectedDevicesFillEntriesOfFetchedPathsOnly) {
  std::size_t a = sim::AttachHid(kVendor, kProduct, 0);
  std::size_t lost = sim::AttachHid(kVendor, kProduct, 1);
  sim::InterfaceAt(lost).detailFault = sim::DetailFault::FetchFails;
  std::size_t b = sim::AttachHid(kVendor, kProduct, 2);
  Paths paths = UntouchedPaths();

  EXPECT_EQ(GetConnectedHidDevices(paths.data()), 1);

  EXPECT_EQ(simtest::TextOfPath(paths[a]), sim::InterfaceAt(a).path);
  EXPECT_EQ(paths[lost], kUntouched);
  EXPECT_EQ(simtest::TextOfPath(paths[b]), sim::InterfaceAt(b).path);
  for (std::size_t i = 3; i < kEntries; ++i) EXPECT_EQ(paths[i], kUntouched) << i;
}

TEST_F(Presence, ConnectedDevicesWithoutListWritesNoEntry) {
  sim::AttachHid(kVendor, kProduct, 0);
  sim::FailNext(sim::Op::GetClassDevs);
  Paths paths = UntouchedPaths();
  // The answer is 1 even here, so a caller can learn only from the entries that nothing was
  // listed.
  EXPECT_EQ(GetConnectedHidDevices(paths.data()), 1);
  EXPECT_EQ(paths, UntouchedPaths());
}

// Buffers go by the text of the path: two interfaces with the same path share one, and a second
// call hands out the same pointers again.
TEST_F(Presence, ConnectedDevicesHandOutOneBufferPerPath) {
  std::u16string shared = sim::MakePath(kVendor, kProduct, 0);
  simtest::AttachPath(shared, kVendor, kProduct);
  simtest::AttachPath(shared, kVendor, kProduct);
  sim::AttachHid(kVendor, kProduct, 1);
  Paths first = UntouchedPaths();
  Paths second = UntouchedPaths();

  GetConnectedHidDevices(first.data());
  GetConnectedHidDevices(second.data());

  EXPECT_EQ(first[0], first[1]);
  EXPECT_NE(first[0], first[2]);
  // The arrays compare pointers and not text, so equality means that no path was copied into a new
  // buffer.
  EXPECT_EQ(first, second);
}

// Pointers from an earlier call must stay readable after the devices are gone and another call has
// listed different ones. Callers may keep them and do not free them.
TEST_F(Presence, ConnectedDevicesPathsOutliveTheirCall) {
  std::u16string gone = sim::MakePath(kVendor, kProduct, 0x11, 0x22);
  std::u16string last = sim::MakePath(kVendor, kProduct, 0x33);
  simtest::AttachPath(gone, kVendor, kProduct);
  simtest::AttachPath(last, kVendor, kProduct);
  Paths earlier = UntouchedPaths();
  GetConnectedHidDevices(earlier.data());

  // Clears the bus, so the later call lists a different path and the earlier pointers have to
  // stand on their own.
  sim::Reset();
  sim::AttachHid(kHeadsetVendor, kHeadsetProduct, 0);
  Paths later = UntouchedPaths();
  GetConnectedHidDevices(later.data());

  EXPECT_EQ(simtest::TextOfPath(earlier[0]), gone);
  EXPECT_EQ(simtest::TextOfPath(earlier[1]), last);
  EXPECT_EQ(simtest::TextOfPath(later[0]), sim::MakePath(kHeadsetVendor, kHeadsetProduct, 0));
}

// Several threads ask for the same paths at once. Equal pointers in the end show that racing calls
// settle on one buffer for each path.
TEST_F(Presence, ConnectedDevicesFromSeveralThreadsAgree) {
  constexpr unsigned kInterfaces = 8;
  for (unsigned collection = 0; collection < kInterfaces; ++collection)
    sim::AttachHid(kVendor, kProduct, 0, collection);
  constexpr int kThreads = 4;
  constexpr int kCallsEach = 25;
  std::array<Paths, kThreads> seen;
  std::vector<std::thread> threads;
  for (Paths& paths : seen)
    threads.emplace_back([&paths] {
      for (int call = 0; call < kCallsEach; ++call) {
        // Each call starts from a marked array, so what is compared later comes from the thread's
        // last call alone.
        paths = UntouchedPaths();
        GetConnectedHidDevices(paths.data());
      }
    });
  // The arrays may be read only after every thread has finished writing its own.
  for (std::thread& thread : threads) thread.join();

  for (const Paths& paths : seen) EXPECT_EQ(paths, seen.front());
  for (std::size_t i = 0; i < kInterfaces; ++i)
    EXPECT_EQ(simtest::TextOfPath(seen[0][i]), sim::InterfaceAt(i).path);
}

}  // namespace
