// Command frames, report retries and reply validation, seen from the simulated panel's side.
#include <algorithm>
#include <functional>

#include "panel/transport.h"
#include "tests/unit/panel_fixture.h"

namespace panel_test {
namespace {

using sim::Op;

// The array reference makes the compiler hold callers to exactly five words, one for each output
// pointer.
int QueryDeviceInfo(std::uint32_t (&words)[5]) {
  return GetDeviceInfo(&words[0], &words[1], &words[2], &words[3], &words[4]);
}

// Fills the outputs with 0xEE beforehand, so a test can tell a byte that was set to zero from one
// that was not written.
struct DisplayModeOutputs {
  std::uint8_t first = 0xEE, second = 0xEE, third = 0xEE;
  std::uint8_t area[16];
  DisplayModeOutputs() { std::fill(std::begin(area), std::end(area), 0xEE); }
};

// The 0x07 is what the query sends as its one payload byte, behind command number 0x52.
int QueryDisplayMode(DisplayModeOutputs& out) {
  return GetDisplayMode(0x07, &out.first, &out.second, &out.third, out.area);
}

TEST_F(PanelTest, FullPayloadFillsTheFrameAndOneMoreIsRefused) {
  OpenPanel();
  Bytes payload(55);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(0x80 + i);

  // The length field travels as given, all four bytes of it, whatever the payload count.
  EXPECT_EQ(panel::SendCommand(panel::gPanelState, 0x22, 0x12345678, payload.data(), 55), 1);
  ASSERT_EQ(OutputReports(), std::vector<Bytes>{CommandReport(0x22, 0x12345678, payload)});
  EXPECT_EQ(OutputReports()[0].back(), 0xB6);

  sim::ClearLog();
  payload.push_back(0xB7);
  EXPECT_EQ(panel::SendCommand(panel::gPanelState, 0x22, 56, payload.data(), 56), 0);
  EXPECT_TRUE(sim::Log().empty());
}

// One row of the retry table. The calls field counts all attempts, the first included: two faults
// followed by a success make three calls, and eleven faults use up the first try and all ten
// retries.
struct RetryCase {
  const char* name;
  Op op;
  int faults;
  std::int64_t answer;  // what a faulty call answers; 0 is the plain failure
  int result;
  std::size_t calls;
};

class PanelReportRetry : public PanelParamTest<RetryCase> {};

// Output reports go through a direction command, input fetches through the device information.
TEST_P(PanelReportRetry, WaitsAtLeastOneMillisecondBeforeEachRetry) {
  const RetryCase& c = GetParam();
  OpenPanel();
  // An answer of 2 is nonzero and still has to be retried like a failure, so it needs its own way
  // of being injected. The faults are set after the panel is opened and are meant for the query or
  // command below.
  if (c.answer == 0)
    sim::FailNext(c.op, c.faults);
  else
    sim::AnswerNext(c.op, c.answer, c.faults);

  std::uint32_t words[5];
  int result = c.op == Op::SetOutputReport ? SetLcmDir(90) : QueryDeviceInfo(words);
  EXPECT_EQ(result, c.result);

  std::vector<Op> expected = {c.op};
  // Waits stand between attempts only. Three calls give op, Sleep, op, Sleep, op, and eleven
  // failed calls end without an eleventh wait.
  for (std::size_t i = 1; i < c.calls; ++i) expected.insert(expected.end(), {Op::Sleep, c.op});
  EXPECT_EQ(OpSequence({c.op, Op::Sleep}), expected);
  for (const sim::Call& sleep : sim::Calls(Op::Sleep)) EXPECT_EQ(sleep.a, 1u);
  // Each retry costs a full millisecond, so eleven calls take at least 10 ms.
  EXPECT_GE(sim::ElapsedMs(), c.calls - 1);

  if (c.op == Op::SetOutputReport) {
    // Every attempt carries the same report.
    for (const Bytes& report : OutputReports())
      EXPECT_EQ(report, CommandReport(0x1A, 4, {0x5A, 0x00, 0x00, 0x00}));
  } else if (c.result == 1) {
    // The info word has to come through intact on the attempt that succeeds, whatever the failed
    // ones left behind.
    EXPECT_EQ(words[0], 24u);
  }
}

// Ten faults still end in success on the eleventh call and eleven do not, which pins the limit
// from both sides, for output and for input reports.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelReportRetry,
    ::testing::Values(RetryCase{"OutputFirstTry", Op::SetOutputReport, 0, 0, 1, 1},
                      RetryCase{"OutputFailsTwice", Op::SetOutputReport, 2, 0, 1, 3},
                      RetryCase{"OutputFailsTenTimes", Op::SetOutputReport, 10, 0, 1, 11},
                      RetryCase{"OutputAlwaysFails", Op::SetOutputReport, 11, 0, 0, 11},
                      RetryCase{"OutputAnswersTwo", Op::SetOutputReport, 1, 2, 1, 2},
                      RetryCase{"InputFailsTwice", Op::GetInputReport, 2, 0, 1, 3},
                      RetryCase{"InputFailsTenTimes", Op::GetInputReport, 10, 0, 1, 11},
                      RetryCase{"InputAlwaysFails", Op::GetInputReport, 11, 0, 0, 11},
                      RetryCase{"InputAnswersTwo", Op::GetInputReport, 1, 2, 1, 2}),
    kCaseName);

// A platform sleep that returns early must not shorten the wait: the transport sleeps again
// until the monotonic clock shows the full millisecond.
TEST_F(PanelTest, RetryWaitSleepsAgainWhenSleepReturnsEarly) {
  OpenPanel();
  sim::SetSleepShortfall(600);  // each Sleep(1) lasts 0.4 ms
  sim::FailNext(Op::SetOutputReport, 2);
  EXPECT_EQ(SetLcmDir(90), 1);
  // Two sleeps of 0.4 ms reach only 0.8 ms, so a third is needed and brings the wait to 1.2 ms.
  // Both retries therefore show three sleeps.
  EXPECT_EQ(
      OpSequence({Op::SetOutputReport, Op::Sleep}),
      (std::vector<Op>{Op::SetOutputReport, Op::Sleep, Op::Sleep, Op::Sleep, Op::SetOutputReport,
                       Op::Sleep, Op::Sleep, Op::Sleep, Op::SetOutputReport}));
  // The two waits together last 2.4 ms, where one sleep for each retry would have reached only 0.8
  // ms.
  EXPECT_GE(sim::ElapsedMs(), 2u);
}

// One call to make without an open panel. The function also checks the outputs of its call and
// returns the answer, so the test body can treat all rows alike.
struct NoPanelCase {
  const char* name;
  std::function<int()> run;
};

class PanelNotOpen : public PanelParamTest<NoPanelCase> {};

TEST_P(PanelNotOpen, AnswersZeroWithoutAnyCallOrWait) {
  // A panel on the bus that was never opened: nothing may reach it.
  sim::AttachPanel();
  EXPECT_EQ(GetParam().run(), 0);
  // An empty log and a clock at zero show that the missing panel is noticed before the retry loop,
  // which would otherwise log attempts and sleeps.
  EXPECT_TRUE(sim::Log().empty());
  EXPECT_EQ(sim::ElapsedMs(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PanelNotOpen,
    ::testing::Values(NoPanelCase{"SendCommand",
                                  [] {
                                    const Bytes payload(55, 0xFF);
                                    return panel::SendCommand(panel::gPanelState, 0x26, 0,
                                                              payload.data(), 55);
                                  }},
                      NoPanelCase{"ReadReplyReport",
                                  [] {
                                    panel::ReplyFrame destination;
                                    destination.fill(0xEE);
                                    int result =
                                        panel::ReadReplyReport(panel::gPanelState, destination);
                                    for (std::uint8_t b : destination) EXPECT_EQ(b, 0xEE);
                                    return result;
                                  }},
                      NoPanelCase{"GetDeviceInfo",
                                  [] {
                                    std::uint32_t words[5] = {7, 7, 7, 7, 7};
                                    int result = QueryDeviceInfo(words);
                                    for (std::uint32_t w : words) EXPECT_EQ(w, 0u);
                                    return result;
                                  }},
                      NoPanelCase{"GetDisplayMode",
                                  [] {
                                    DisplayModeOutputs out;
                                    int result = QueryDisplayMode(out);
                                    EXPECT_EQ(out.first, 0);
                                    EXPECT_EQ(out.second, 0);
                                    EXPECT_EQ(out.third, 0);
                                    for (std::uint8_t b : out.area) EXPECT_EQ(b, 0xEE);
                                    return result;
                                  }},
                      NoPanelCase{"SetLcmDir", [] { return SetLcmDir(90); }},
                      NoPanelCase{"SendHostMsg",
                                  [] {
                                    const std::uint8_t message[] = {0x41};
                                    return SendHostMsg(message, 1);
                                  }},
                      NoPanelCase{"SetSyncMode", [] { return SetSyncMode(2); }},
                      NoPanelCase{"SwitchMode_Dynamic", [] { return SwitchMode_Dynamic(); }},
                      NoPanelCase{"SwitchMode_Image", [] { return SwitchMode_Image(0); }},
                      NoPanelCase{"CheckHandle", [] { return CheckHandle(); }},
                      NoPanelCase{"CloseDevice_K915", [] { return CloseDevice_K915(); }}),
    kCaseName);

TEST_F(PanelTest, FailedFetchHandsBackReportIdOverEarlierReply) {
  OpenPanel();
  const std::uint8_t query[4] = {};
  ASSERT_EQ(panel::SendCommand(panel::gPanelState, 0x14, 4, query, 4), 1);
  panel::ReplyFrame earlier{};
  ASSERT_EQ(panel::ReadReplyReport(panel::gPanelState, earlier), 1);
  ASSERT_EQ(earlier[0], 0x6B);

  sim::FailNext(Op::GetInputReport, 11);
  panel::ReplyFrame failed;
  failed.fill(0xEE);
  EXPECT_EQ(panel::ReadReplyReport(panel::gPanelState, failed), 0);
  EXPECT_EQ(failed[0], 0x01);
  EXPECT_TRUE(std::equal(failed.begin() + 1, failed.end(), earlier.begin() + 1));
}

// One way for a reply to be unusable: either the panel answers wrongly or the fetch itself fails.
struct RejectCase {
  const char* name;
  sim::ReplyFault fault;
  bool fetchFails;  // every fetch fails on the platform's side
};

// Each case runs right after a valid reply to the same query, so a reply that slipped through,
// or bytes left from the earlier one, would show in the outputs.
class PanelReplyRejected : public PanelParamTest<RejectCase> {
 protected:
  // Opens the panel and gives its fields nonzero values, so any byte of a rejected reply that
  // reached the outputs would differ from the expected zeros.
  void SetUp() override {
    PanelParamTest::SetUp();
    panel_ = OpenPanel().panel;
    panel_->infoWord = 0x11223318;
    panel_->word1 = 0x55667788;
    panel_->direction = 90;
    panel_->word3 = 0x99AABBCC;
    panel_->syncMode = 2;
    panel_->imagePosition = 5;
    panel_->displayModeDetail.fill(0x42);
    panel_->displayMode = sim::DisplayMode::Dynamic;
  }

  // A stale reply is the panel's answer to the other query, given again.
  void Spoil(const std::function<void()>& otherQuery) {
    // The other query has to run before the fault is set, because it must succeed itself and its
    // answer is the one the panel then repeats.
    if (GetParam().fault == sim::ReplyFault::Stale) otherQuery();
    panel_->replyFault = GetParam().fault;
    if (GetParam().fetchFails) sim::FailNext(Op::GetInputReport, 11);
  }

  // Kept so that the tests can set the fault on the device after a first valid exchange.
  std::shared_ptr<sim::PanelDevice> panel_;
};

// Shows that a rejected reply gives five zeros, neither the panel's current values nor the words
// the caller had before. The first query proves that the same request works until the reply is
// spoiled.
TEST_P(PanelReplyRejected, DeviceInfoOutputsStayZero) {
  std::uint32_t words[5];
  ASSERT_EQ(QueryDeviceInfo(words), 1);
  ASSERT_EQ(words[0], 0x11223318u);
  Spoil([] {
    DisplayModeOutputs out;
    ASSERT_EQ(QueryDisplayMode(out), 1);
  });

  // The words still hold the valid answer, so they are overwritten with a value that is neither
  // that answer nor zero.
  std::fill(std::begin(words), std::end(words), 0xDEADBEEF);
  EXPECT_EQ(QueryDeviceInfo(words), 0);
  for (std::uint32_t w : words) EXPECT_EQ(w, 0u);
}

// The counterpart for the display mode query, where rejection clears the three single bytes but
// leaves the area as the caller had it.
TEST_P(PanelReplyRejected, DisplayModeOutputsStayZeroAndAreaUntouched) {
  DisplayModeOutputs out;
  ASSERT_EQ(QueryDisplayMode(out), 1);
  // Dynamic mode travels as 1, so a zero in this output after the rejection cannot be the panel's
  // mode.
  ASSERT_EQ(out.first, 1);
  Spoil([] {
    std::uint32_t words[5];
    ASSERT_EQ(QueryDeviceInfo(words), 1);
  });

  DisplayModeOutputs rejected;
  EXPECT_EQ(QueryDisplayMode(rejected), 0);
  EXPECT_EQ(rejected.first, 0);
  EXPECT_EQ(rejected.second, 0);
  EXPECT_EQ(rejected.third, 0);
  for (std::uint8_t b : rejected.area) EXPECT_EQ(b, 0xEE);
}

// The last row leaves the panel's reply correct and lets all eleven fetches fail. The frame then
// carries bytes of the earlier valid reply, which must not be taken for a new one.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelReplyRejected,
    ::testing::Values(RejectCase{"WrongMagic", sim::ReplyFault::WrongMagic, false},
                      RejectCase{"WrongNumber", sim::ReplyFault::WrongNumber, false},
                      RejectCase{"LengthOneLonger", sim::ReplyFault::LongLength, false},
                      RejectCase{"LengthOneShorter", sim::ReplyFault::ShortLength, false},
                      RejectCase{"MagicOneByteLate", sim::ReplyFault::ShiftedMagic, false},
                      RejectCase{"StaleReplyOfOtherQuery", sim::ReplyFault::Stale, false},
                      RejectCase{"NoReply", sim::ReplyFault::NoReply, false},
                      RejectCase{"FetchFailsOverEarlierReply", sim::ReplyFault::None, true}),
    kCaseName);

TEST_F(PanelTest, DeviceInfoReadsFiveLittleEndianWordsInOrder) {
  auto attached = OpenPanel();
  attached.panel->infoWord = 24;
  // Four different bytes, so a swapped byte order or a shifted offset would show.
  attached.panel->word1 = 0x44332211;
  // 270 is 0x010E and needs a second byte. Reading only the low one would give 14.
  attached.panel->direction = 270;
  attached.panel->word3 = 0xD4C3B2A1;
  attached.panel->syncMode = 2;

  std::uint32_t words[5];
  EXPECT_EQ(QueryDeviceInfo(words), 1);
  EXPECT_EQ(OutputReports(), std::vector<Bytes>{CommandReport(0x14, 4, {0, 0, 0, 0})});
  std::vector<sim::Call> fetches = sim::Calls(Op::GetInputReport);
  // A first fetch that succeeds ends the loop, so there is exactly one.
  ASSERT_EQ(fetches.size(), 1u);
  const Bytes& reply = fetches[0].data;
  // The words start 8 bytes into the reply, least significant byte first: 24 is 0x18 followed by
  // three zeros.
  EXPECT_EQ(Bytes(reply.begin() + 8, reply.begin() + 16),
            (Bytes{0x18, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44}));

  const std::uint32_t expected[5] = {24, 0x44332211, 270, 0xD4C3B2A1, 2};
  EXPECT_TRUE(std::equal(std::begin(words), std::end(words), std::begin(expected)));
}

TEST_F(PanelTest, DeviceInfoReplyAcceptedAfterFailedSendFillsOutputsButAnswersZero) {
  auto attached = OpenPanel();
  attached.panel->infoWord = 0x19;
  // The panel took one query whose reply was never fetched; the next query never arrives.
  const std::uint8_t query[4] = {};
  ASSERT_EQ(panel::SendCommand(panel::gPanelState, 0x14, 4, query, 4), 1);
  sim::FailNext(Op::SetOutputReport, 11);

  std::uint32_t words[5];
  EXPECT_EQ(QueryDeviceInfo(words), 0);
  EXPECT_EQ(words[0], 0x19u);
}

// The data starts at byte 8 of the reply: mode, image position and first detail byte go to the
// single outputs, and the 16 bytes from offset 11 to 26 go to the area.
TEST_F(PanelTest, DisplayModeCopiesReplyBytesAndAnswersOne) {
  auto attached = OpenPanel();
  attached.panel->displayMode = sim::DisplayMode::Dynamic;
  attached.panel->imagePosition = 3;
  for (std::size_t i = 0; i < attached.panel->displayModeDetail.size(); ++i)
    attached.panel->displayModeDetail[i] = static_cast<std::uint8_t>(0xA0 + i);

  DisplayModeOutputs out;
  EXPECT_EQ(QueryDisplayMode(out), 1);
  EXPECT_EQ(OutputReports(), std::vector<Bytes>{CommandReport(0x52, 1, {0x07})});
  std::vector<sim::Call> fetches = sim::Calls(Op::GetInputReport);
  ASSERT_EQ(fetches.size(), 1u);
  const Bytes& reply = fetches[0].data;
  ASSERT_EQ(reply[8], 1);
  ASSERT_EQ(reply[9], 3);
  ASSERT_EQ(reply[10], 0xA0);
  EXPECT_EQ(out.first, 1);
  EXPECT_EQ(out.second, 3);
  EXPECT_EQ(out.third, 0xA0);
  EXPECT_TRUE(std::equal(std::begin(out.area), std::end(out.area), reply.begin() + 11));
  // The first detail byte goes to the third output, so the area starts with the second and ends
  // with the one at index 16: 0xA0 + 16 = 0xB0.
  EXPECT_EQ(out.area[15], 0xB0);
}

}  // namespace
}  // namespace panel_test
