// Overlapped read and write with their 100 ms limit.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "klav.h"
#include "sim/sim.h"
#include "sim_fixture.h"

namespace {

using platform::HANDLE;
using sim::Op;

constexpr std::uint16_t kVendor = 0x7e1a;
constexpr std::uint16_t kProduct = 0x3c52;
constexpr std::uint32_t kLimitMs = 100;
const std::vector<std::uint8_t> kReport{0, 0x11, 0x22, 0x33};

// An interface opened for overlapped I/O, with the log emptied afterwards.
class OverlappedTest : public simtest::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    index_ = sim::AttachHid(kVendor, kProduct, 0);
    device_ = openMyDevice_Overlapped(kVendor, kProduct, 0, 0, 1);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use device_
    // without checking it.
    ASSERT_NE(device_, nullptr);
    // Without the opening calls in the log, entry 0 is the first call of the transfer under test.
    sim::ClearLog();
  }

  // The event the export waited on.
  static HANDLE WaitedEvent() {
    // The exports do not hand out their event, so it is read from the last wait in the log; null
    // when nothing has waited yet.
    auto waits = sim::Calls(Op::WaitForSingleObject);
    return waits.empty() ? nullptr : waits.back().handle;
  }

  std::size_t index_ = 0;
  HANDLE device_ = nullptr;
};

struct Direction {
  const char* name;
  std::function<int(HANDLE device, std::vector<std::uint8_t>& buffer)> transfer;
  Op start;
  // Makes the next transfer of the interface wait for ever, or complete at once.
  std::function<void(std::size_t index)> makeSilent;
  std::function<void(std::size_t index)> makeReady;
};

void PrintTo(const Direction& param, std::ostream* os) {
  *os << param.name;
}

// A read with nothing queued waits by itself, so its makeSilent is empty. A write stalls through a
// flag that stays set, so its makeReady has to clear it for the transfer that follows a time-out.
const Direction kDirections[] = {
    {"Read",
     [](HANDLE device, std::vector<std::uint8_t>& buffer) {
       return ReadDeviceInput_Overlapped(device, buffer.data(), buffer.size());
     },
     Op::ReadFile, [](std::size_t) {}, [](std::size_t index) { sim::SendInput(index, kReport); }},
    {"Write",
     [](HANDLE device, std::vector<std::uint8_t>& buffer) {
       return WriteDeviceOutput_Overlapped(device, buffer.data(), buffer.size());
     },
     Op::WriteFile, [](std::size_t index) { sim::InterfaceAt(index).stalls = true; },
     [](std::size_t index) { sim::InterfaceAt(index).stalls = false; }},
};

// WithParamInterface adds the parameter to the existing fixture, so these tests and the plain
// TEST_F ones share one SetUp.
class OverlappedTransfer : public OverlappedTest,
                           public ::testing::WithParamInterface<Direction> {};

TEST_P(OverlappedTransfer, CompletionInTimeAnswersOneAndResetsTheEvent) {
  const Direction& direction = GetParam();
  direction.makeReady(index_);
  std::vector<std::uint8_t> buffer(kReport.size());

  EXPECT_EQ(direction.transfer(device_, buffer), 1);

  // Fatal, because the checks below index entries 0 to 3. The extra parentheses keep the commas
  // inside the braces from being read as macro argument separators.
  ASSERT_EQ(simtest::LoggedOps(), (std::vector{direction.start, Op::WaitForSingleObject,
                                               Op::GetOverlappedResult, Op::ResetEvent}));
  EXPECT_EQ(sim::Log()[0].b, 1u) << "an overlapped record is passed";
  EXPECT_EQ(sim::Log()[1].a, kLimitMs);
  EXPECT_EQ(sim::Log()[2].handle, device_);
  EXPECT_EQ(sim::Log()[2].a, 0u) << "a completed transfer is not waited for again";
  EXPECT_EQ(sim::Log()[3].handle, WaitedEvent());
  EXPECT_FALSE(sim::EventSignalled(WaitedEvent()));
}

// The device went away or the pipe broke: the transfer signals, but its own status says failed.
TEST_P(OverlappedTransfer, CompletionWithAnErrorAnswersZero) {
  const Direction& direction = GetParam();
  direction.makeReady(index_);
  // The wait still succeeds here, so there is no CancelIo or FlushQueue; only the answer changes,
  // and the event is reset as after a success.
  sim::FailNext(Op::GetOverlappedResult);
  std::vector<std::uint8_t> buffer(kReport.size());

  EXPECT_EQ(direction.transfer(device_, buffer), 0);

  EXPECT_EQ(simtest::LoggedOps(), (std::vector{direction.start, Op::WaitForSingleObject,
                                               Op::GetOverlappedResult, Op::ResetEvent}));
  EXPECT_FALSE(sim::EventSignalled(WaitedEvent()));
}

TEST_P(OverlappedTransfer, TimeOutCancelsWaitsForTheTransferAndFlushes) {
  const Direction& direction = GetParam();
  direction.makeSilent(index_);
  std::vector<std::uint8_t> buffer(kReport.size());

  EXPECT_EQ(direction.transfer(device_, buffer), 0);

  // The order matters. CancelIo only asks for the end of the transfer, and until it has ended the
  // platform may still write to the buffer and the overlapped record, so the result is waited for
  // next. The cancelled transfer signals the event when it ends, which is why ResetEvent has to
  // come after that wait.
  ASSERT_EQ(simtest::LoggedOps(),
            (std::vector{direction.start, Op::WaitForSingleObject, Op::CancelIo,
                         Op::GetOverlappedResult, Op::FlushQueue, Op::ResetEvent}));
  HANDLE event = WaitedEvent();
  EXPECT_EQ(sim::Calls(Op::WaitForSingleObject).front().a, kLimitMs);
  EXPECT_GE(sim::ElapsedMs(), kLimitMs);
  for (Op op : {direction.start, Op::CancelIo, Op::GetOverlappedResult, Op::FlushQueue})
    EXPECT_EQ(sim::Calls(op).front().handle, device_) << sim::OpName(op);
  EXPECT_EQ(sim::Calls(Op::GetOverlappedResult).front().a, 1u) << "waits for the cancellation";
  EXPECT_EQ(sim::Calls(Op::ResetEvent).front().handle, event);
  EXPECT_EQ(sim::PendingTransfers(), 0u);
  EXPECT_FALSE(sim::EventSignalled(event));

  // The next transfer starts from an event that is not signalled.
  direction.makeReady(index_);
  // Had the event stayed signalled, this wait would return at once, before the transfer was done.
  EXPECT_EQ(direction.transfer(device_, buffer), 1);
}

TEST_P(OverlappedTransfer, TransferThatFailedToStartIsNotWaitedFor) {
  const Direction& direction = GetParam();
  sim::FailNext(direction.start);
  std::vector<std::uint8_t> buffer(kReport.size());

  EXPECT_EQ(direction.transfer(device_, buffer), 0);

  // The event is still waited on and the time-out path follows. What is left out compared with a
  // real time-out is GetOverlappedResult: no transfer is under way, so there is none whose end
  // could be waited for.
  EXPECT_EQ(simtest::LoggedOps(), (std::vector{direction.start, Op::WaitForSingleObject,
                                               Op::CancelIo, Op::FlushQueue, Op::ResetEvent}));
  EXPECT_FALSE(sim::EventSignalled(WaitedEvent()));
}

INSTANTIATE_TEST_SUITE_P(Directions, OverlappedTransfer, ::testing::ValuesIn(kDirections),
                         simtest::kCaseName);

TEST_F(OverlappedTest, ReadHandsTheReportToTheCallersBuffer) {
  sim::SendInput(index_, kReport);
  std::vector<std::uint8_t> buffer(kReport.size());
  EXPECT_EQ(ReadDeviceInput_Overlapped(device_, buffer.data(), buffer.size()), 1);
  EXPECT_EQ(buffer, kReport);
}

TEST_F(OverlappedTest, FailedWaitDiscardsQueuedInputAndClearsTheCompletion) {
  // The read takes the first report at once; the one queued behind it goes with the flush.
  sim::SendInput(index_, kReport);
  sim::SendInput(index_, kReport);
  // Fails the wait although the first report has already completed the read, so the event is
  // signalled while the export takes the failure path.
  sim::FailNext(Op::WaitForSingleObject);
  std::vector<std::uint8_t> buffer(kReport.size());

  EXPECT_EQ(ReadDeviceInput_Overlapped(device_, buffer.data(), buffer.size()), 0);

  auto* device = dynamic_cast<sim::HidDevice*>(sim::InterfaceAt(index_).device.get());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->QueuedInputs(), 0u);
  EXPECT_EQ(simtest::CallsOn(Op::FlushQueue, device_), 1u);
  EXPECT_FALSE(sim::EventSignalled(WaitedEvent()));
}

TEST_F(OverlappedTest, ReadAndWriteEachKeepTheirOwnEvent) {
  std::vector<std::uint8_t> buffer(kReport.size());
  std::vector<HANDLE> readEvents, writeEvents;
  for (int call = 0; call < 2; ++call) {
    // No input is queued, so the read times out; its answer is ignored, since only the event it
    // waited on counts here.
    ReadDeviceInput_Overlapped(device_, buffer.data(), buffer.size());
    readEvents.push_back(WaitedEvent());
    WriteDeviceOutput_Overlapped(device_, buffer.data(), buffer.size());
    writeEvents.push_back(WaitedEvent());
  }
  EXPECT_EQ(readEvents[0], readEvents[1]);
  EXPECT_EQ(writeEvents[0], writeEvents[1]);
  // With a shared event, the end of a write could release the wait of a read.
  EXPECT_NE(readEvents[0], writeEvents[0]);
}

}  // namespace
