// The generic HID exports from eight threads at once, each on its own device and handles, and
// the connected-device list from eight threads while devices come and go. Run under
// ThreadSanitizer in its own preset; every check is made on the main thread after the join.
//
// The library allows one overlapped read and one overlapped write at a time in the process
// (each kind shares one event), so the threads take turns for those through two test-side
// locks; a read and a write may still overlap, and every other call runs freely.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "klav.h"
#include "sim/sim.h"

namespace {

constexpr int kThreads = 8;
constexpr std::uint16_t kVendor = 0x7e1a;
// Each thread's device has this product plus the thread's number: thread 3 uses 0x1003.
constexpr std::uint16_t kFirstProduct = 0x1000;
constexpr std::size_t kReportBytes = 8;

using Report = std::array<std::uint8_t, kReportBytes>;

// Bytes that name the thread and the round they were made in.
Report Tagged(int thread, int round, std::uint8_t kind) {
  // Byte 1 has to stay the thread's number, because the check after the join reads it from the
  // platform's log. The sum in byte 5 fits: thread 7 in round 39 gives 151.
  return {kind,
          static_cast<std::uint8_t>(thread),
          static_cast<std::uint8_t>(round),
          0x5A,
          0xA5,
          static_cast<std::uint8_t>(thread * 16 + round),
          kind,
          0xFF};
}

std::vector<std::uint8_t> Bytes(const Report& report) {
  return {report.begin(), report.end()};
}

// What one thread saw go wrong, counted on its own and read after the join.
struct Tally {
  int rounds = 0;
  int failures = 0;
  std::string first;
  // Counts each failure but keeps only the first text, as later ones often follow from it. It
  // takes no lock, because a tally is written by one thread alone.
  void Check(bool holds, const char* what) {
    if (holds) return;
    if (failures++ == 0) first = what;
  }
};

std::mutex gOverlappedRead;
std::mutex gOverlappedWrite;

// Takes both kinds of handle on the thread's own device through the calls and closes them. A
// report that strayed in from another thread differs in its thread byte, so the comparisons with
// what was sent catch it.
void GenericRound(int thread, int round, std::size_t index, Tally& tally) {
  const auto product = static_cast<std::uint16_t>(kFirstProduct + thread);
  void* plain = openMyDevice_Read(kVendor, product, 0, 0, 1);
  void* overlapped = openMyDevice_Overlapped(kVendor, product, 0, 0, 1);
  tally.Check(plain && overlapped, "both opens found the thread's device");
  if (!plain || !overlapped) return;

  std::uint16_t vendorId = 0, productId = 0, version = 0;
  tally.Check(GetAttributes(plain, &vendorId, &productId, &version) == 1 && vendorId == kVendor &&
                  productId == product,
              "attributes are the thread's device");

  Report feature = Tagged(thread, round, 0xF0), readBack{};
  tally.Check(SetFeature(plain, feature.data(), kReportBytes) == 1, "feature set");
  tally.Check(GetFeature(plain, readBack.data(), kReportBytes) == 1 && readBack == feature,
              "the feature read back is the thread's own");
  Report input{0x01};
  tally.Check(GetInputReport(plain, input.data(), kReportBytes) == 1, "input report");
  Report output = Tagged(thread, round, 0x0E);
  tally.Check(SetOutputReport(plain, output.data(), kReportBytes) == 1, "output report");

  char16_t text[32];
  // The three exports share one signature, which lets them stand in one list. The size passed is
  // in bytes: 64 for 32 characters.
  for (auto query : {GetManufacturerString, GetProductString, GetSerialNumberString})
    tally.Check(query(plain, text, sizeof text) == 1, "string");

  Report sent = Tagged(thread, round, 0x11), received{};
  // The report is queued before the read that is to return it. The overlapped read below uses
  // another kind, 0x33 against 0x11, so a mix-up between the two reads shows as well.
  sim::SendInput(index, Bytes(sent));
  tally.Check(ReadDeviceInput(plain, received.data(), kReportBytes) != 0 && received == sent,
              "plain read returns the thread's report");
  Report written = Tagged(thread, round, 0x22);
  tally.Check(WriteDeviceOutput(plain, written.data(), kReportBytes) != 0, "plain write");

  {
    std::lock_guard turn(gOverlappedRead);
    Report queued = Tagged(thread, round, 0x33), arrived{};
    sim::SendInput(index, Bytes(queued));
    tally.Check(ReadDeviceInput_Overlapped(overlapped, arrived.data(), kReportBytes) == 1 &&
                    arrived == queued,
                "overlapped read returns the thread's report");
  }
  {
    // The read's lock was released with its block, so no thread holds both locks, and neither kind
    // of transfer waits for the other.
    std::lock_guard turn(gOverlappedWrite);
    Report out = Tagged(thread, round, 0x44);
    tally.Check(WriteDeviceOutput_Overlapped(overlapped, out.data(), kReportBytes) == 1,
                "overlapped write");
  }

  tally.Check(CloseDevice(plain) == 1 && CloseDevice(overlapped) == 1, "both closes");
  // Reached only by a round that got both handles, so a round cut short shows as a count below
  // kRounds.
  ++tally.rounds;
}

TEST(Threads, GenericExportsOnSeparateHandles) {
  constexpr int kRounds = 40;
  sim::Reset();
  std::vector<std::size_t> indexes;
  for (int thread = 0; thread < kThreads; ++thread)
    indexes.push_back(
        sim::AttachHid(kVendor, static_cast<std::uint16_t>(kFirstProduct + thread), 0));

  std::array<Tally, kThreads> tallies;
  std::vector<std::thread> threads;
  // The thread number is captured by value because the loop goes on changing it. The tallies are
  // captured by reference, which works because the array outlives the joins.
  for (int thread = 0; thread < kThreads; ++thread)
    threads.emplace_back([&, thread] {
      for (int round = 0; round < kRounds; ++round)
        GenericRound(thread, round, indexes[thread], tallies[thread]);
    });
  // The joins also make the threads' writes visible here, so the tallies are read without a lock.
  for (std::thread& thread : threads) thread.join();

  for (int thread = 0; thread < kThreads; ++thread) {
    EXPECT_EQ(tallies[thread].failures, 0) << "thread " << thread << ": " << tallies[thread].first;
    EXPECT_EQ(tallies[thread].rounds, kRounds) << "thread " << thread;
  }
  // On the platform: every write carrying a thread's tag went to a handle opened on that
  // thread's device, and all of them arrived.
  std::map<platform::HANDLE, std::u16string> openedOn;
  // The result logged for CreateFile is the handle, which ties each later write to the path it was
  // opened on.
  for (const sim::Call& call : sim::Calls(sim::Op::CreateFile))
    openedOn[reinterpret_cast<platform::HANDLE>(call.result)] = call.path;
  std::array<int, kThreads> tagged{};
  for (sim::Op op : {sim::Op::SetFeature, sim::Op::SetOutputReport, sim::Op::WriteFile}) {
    for (const sim::Call& call : sim::Calls(op)) {
      // The size is checked before byte 1 is read, and the thread number before it serves as an
      // index.
      ASSERT_EQ(call.data.size(), kReportBytes);
      int thread = call.data[1];
      ASSERT_LT(thread, kThreads);
      EXPECT_EQ(openedOn[call.handle], sim::InterfaceAt(indexes[thread]).path);
      ++tagged[thread];
    }
  }
  // Four tagged writes in each round: the feature, the output report, the plain write and the
  // overlapped write. With 40 rounds that makes 160 for each thread.
  for (int count : tagged) EXPECT_EQ(count, 4 * kRounds);
  EXPECT_TRUE(sim::OpenFiles().empty());
  EXPECT_EQ(sim::OpenLists(), 0u);
  EXPECT_EQ(sim::PendingTransfers(), 0u);
}

TEST(Threads, ConnectedDevicesWhileDevicesComeAndGo) {
  constexpr int kCalls = 150;
  constexpr int kFixed = 4;
  constexpr int kComing = 6;
  // Far more than the ten devices that can be present at once, so untouched entries remain behind
  // the list and mark its end.
  constexpr std::size_t kEntries = 128;
  sim::Reset();
  sim::SetLogging(false);
  std::vector<std::u16string> fixed, coming;
  for (int i = 0; i < kFixed; ++i) {
    // The fixed devices are attached before any coming one, and their expected paths are kept in
    // that order, since the threads compare them by place.
    fixed.push_back(sim::MakePath(kVendor, kFirstProduct, 0, i));
    sim::AttachHid(kVendor, kFirstProduct, 0, i);
  }
  for (int i = 0; i < kComing; ++i) coming.push_back(sim::MakePath(kVendor, 0x2000 + i, 1));
  std::set<std::u16string> comingSet(coming.begin(), coming.end());

  // Each coming device is attached and detached in turn, so it is present at most once.
  std::atomic<bool> done{false};
  // Steps 0 to 5 attach the six devices, steps 6 to 11 detach them again, and so on. The list of
  // what is attached belongs to this thread alone.
  std::thread churn([&] {
    std::vector<std::optional<std::size_t>> attached(kComing);
    for (int step = 0; !done.load(); ++step) {
      int i = step % kComing;
      if (attached[i]) {
        sim::Detach(*attached[i]);
        attached[i].reset();
      } else {
        attached[i] = sim::AttachHid(kVendor, static_cast<std::uint16_t>(0x2000 + i), 1);
      }
    }
  });

  // A marker that is compared by its address; its text is never read.
  const klav_wchar* const untouched = reinterpret_cast<const klav_wchar*>(u"untouched");
  std::array<Tally, kThreads> tallies;
  std::array<std::array<const klav_wchar*, kFixed>, kThreads> fixedPointers{};
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread)
    threads.emplace_back([&, thread] {
      Tally& tally = tallies[thread];
      for (int call = 0; call < kCalls; ++call) {
        std::array<const klav_wchar*, kEntries> paths;
        // Refilled before each call, because the end of the list is found by the first entry that
        // the call left alone.
        paths.fill(untouched);
        tally.Check(GetConnectedHidDevices(paths.data()) == 1, "answers 1");
        auto end = std::find(paths.begin(), paths.end(), untouched);
        tally.Check(std::all_of(end, paths.end(), [&](auto p) { return p == untouched; }),
                    "the entries written are the first ones");
        tally.Check(end - paths.begin() >= kFixed, "the fixed devices are listed");
        std::set<std::u16string> seen;
        for (auto it = paths.begin(); it != end; ++it) {
          // The path is read after the call has returned, while other threads list and devices
          // leave, so its text has to stay readable and unchanged beyond the call.
          std::u16string text(reinterpret_cast<const char16_t*>(*it));
          std::size_t at = it - paths.begin();
          // The first four places belong to the fixed devices. Behind them a coming device may
          // stand in any place, so only its membership in the set is checked.
          if (at < kFixed) {
            tally.Check(text == fixed[at], "a fixed device keeps its place");
            // The first call records the pointers, and later calls must hand out the same ones.
            if (call == 0) fixedPointers[thread][at] = *it;
            tally.Check(*it == fixedPointers[thread][at], "a path is handed out from one buffer");
          } else {
            tally.Check(comingSet.count(text) == 1, "a coming device's path");
          }
          tally.Check(seen.insert(text).second, "each device listed once");
        }
        // The coming devices have products from 0x2000 up, so their coming and going does not
        // change this count.
        tally.Check(IsDeviceConnect_Number(kVendor, kFirstProduct, 0, 0) == kFixed,
                    "the fixed devices are counted");
        ++tally.rounds;
      }
    });
  for (std::thread& thread : threads) thread.join();
  // Set only after the listing threads are joined, so that devices keep changing during all their
  // calls, and before churn's join, which would otherwise never return.
  done = true;
  churn.join();

  for (int thread = 0; thread < kThreads; ++thread) {
    EXPECT_EQ(tallies[thread].failures, 0) << "thread " << thread << ": " << tallies[thread].first;
    EXPECT_EQ(tallies[thread].rounds, kCalls);
    // Equal pointers across threads show one buffer for the whole process, not one for each
    // thread.
    EXPECT_EQ(fixedPointers[thread], fixedPointers[0]);
  }
  EXPECT_EQ(sim::OpenLists(), 0u);
}

}  // namespace
