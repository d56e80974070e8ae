// Finding, identifying, checking and closing the panel on the simulated bus.
#include <functional>
#include <optional>

#include "panel/panel_state.h"
#include "tests/unit/panel_fixture.h"

namespace panel_test {
namespace {

using sim::Op;

// Nothing on the wire shows the dynamic-capable flag yet; the object layer that acts on it
// comes later.
int DynamicCapable() {
  return panel::gPanelState.dynamicCapable;
}

struct PairCase {
  const char* name;
  std::uint16_t vendorId;
  std::uint16_t productId;
  int capableAt23;  // flag with an information word of 23
  int capableAt24;
  int capableWithoutInfo;  // flag when the device information cannot be read
};

// Every pair the search tries, in the order it tries them.
constexpr PairCase kSearchPairs[] = {
    {"K714", 0x7E1A, 0x2B41, 0, 1, 0},         {"K915", 0x7E1A, 0x3C52, 0, 1, 0},
    {"T915", 0x7E1A, 0x4D63, 1, 1, 1},         {"T418", 0x7E1A, 0x5E74, 1, 1, 1},
    {"Unlisted2B41", 0x5C3F, 0x2B41, 0, 0, 0}, {"K915QOR", 0x5C3F, 0x3C52, 0, 1, 0},
    {"Unlisted4D63", 0x5C3F, 0x4D63, 0, 0, 0}, {"Unlisted5E74", 0x5C3F, 0x5E74, 0, 0, 0},
};

class PanelIdentification : public PanelParamTest<PairCase> {};

TEST_P(PanelIdentification, OpensThePairAndSetsTheFlagByModel) {
  const PairCase& c = GetParam();
  struct Condition {
    const char* name;
    std::uint32_t infoWord;
    sim::ReplyFault fault;
    int capable;
  };
  // The row without a reply still carries 24, so where the flag differs from the row above, it is
  // the missing reply that caused it and not a low word.
  const Condition conditions[] = {
      {"info word 23", 23, sim::ReplyFault::None, c.capableAt23},
      {"info word 24", 24, sim::ReplyFault::None, c.capableAt24},
      {"no info reply", 24, sim::ReplyFault::NoReply, c.capableWithoutInfo}};
  for (const Condition& condition : conditions) {
    SCOPED_TRACE(condition.name);
    CloseDevice_K915();
    sim::Reset();
    auto attached = sim::AttachPanel(c.vendorId, c.productId);
    // Set before the search, which asks for the information word while opening the panel.
    attached.panel->infoWord = condition.infoWord;
    attached.panel->replyFault = condition.fault;

    ASSERT_EQ(InitDevice_K915(), 1);
    platform::HANDLE opened = OnlyOpenFile();
    EXPECT_EQ(PathOpenedAs(opened), sim::MakePath(c.vendorId, c.productId, 0));
    // One report during the opening, for listed and unlisted pairs alike, even when the answer
    // cannot change the flag, as for T915.
    std::vector<sim::Call> sent = sim::Calls(Op::SetOutputReport);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].handle, opened);
    EXPECT_EQ(DynamicCapable(), condition.capable);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PanelIdentification, ::testing::ValuesIn(kSearchPairs), kCaseName);

// Later pairs are attached first, so the bus order cannot be what decides.
TEST_F(PanelTest, EarlierSearchPairWinsOverEveryLaterOne) {
  constexpr std::size_t kPairs = std::size(kSearchPairs);
  for (std::size_t winner = 0; winner < kPairs; ++winner) {
    SCOPED_TRACE(kSearchPairs[winner].name);
    CloseDevice_K915();
    sim::Reset();
    // Runs from the last pair down to the winner: for winner 6 it attaches 7 and then 6. The pairs
    // before the winner are absent, so the winner is the earliest one present.
    for (std::size_t i = kPairs; i-- > winner;)
      sim::AttachPanel(kSearchPairs[i].vendorId, kSearchPairs[i].productId);

    ASSERT_EQ(InitDevice_K915(), 1);
    EXPECT_EQ(PathOpenedAs(OnlyOpenFile()),
              sim::MakePath(kSearchPairs[winner].vendorId, kSearchPairs[winner].productId, 0));
  }
}

TEST_F(PanelTest, NothingToOpenLeavesNoPanel) {
  sim::AttachHid(0x1234, 0x5678);
  sim::AttachHid(0x7E1A, 0x3C52, 1);  // a panel pair on another interface
  EXPECT_EQ(InitDevice_K915(), 0);
  EXPECT_TRUE(sim::OpenFiles().empty());
  EXPECT_EQ(DynamicCapable(), 0);

  sim::ClearLog();
  // 90 is accepted while a panel is open, so the zero here comes from having none.
  EXPECT_EQ(SetLcmDir(90), 0);
  EXPECT_TRUE(sim::Log().empty());
}

struct InfoWordCase {
  const char* name;
  std::uint32_t infoWord;
  int capable;
};

class PanelFirmwareRule : public PanelParamTest<InfoWordCase> {};

TEST_P(PanelFirmwareRule, OnlyTheLowestByteDecides) {
  auto attached = sim::AttachPanel(0x7E1A, 0x3C52);
  attached.panel->infoWord = GetParam().infoWord;
  ASSERT_EQ(InitDevice_K915(), 1);
  EXPECT_EQ(DynamicCapable(), GetParam().capable);
}

// 0xFFFFFF17 ends in 0x17, which is 23, so the flag stays 0 although the whole word is huge;
// 0xABCDEF18 ends in 24 and sets it. 0x00000100 is 256 as a whole but 0 in its lowest byte. 0xFF
// must count as 255: as a signed byte it would be -1 and miss the limit.
INSTANTIATE_TEST_SUITE_P(Table, PanelFirmwareRule,
                         ::testing::Values(InfoWordCase{"Lowest23HighSet", 0xFFFFFF17, 0},
                                           InfoWordCase{"Lowest24HighSet", 0xABCDEF18, 1},
                                           InfoWordCase{"Lowest0Above23", 0x00000100, 0},
                                           InfoWordCase{"Lowest255", 0x000000FF, 1}),
                         kCaseName);

// Leaves the flag at 1 twice and then searches again: first an unlisted pair has to bring it back
// to 0, then a search that finds nothing has to do the same.
TEST_F(PanelTest, EverySearchStartsUnidentified) {
  sim::AttachPanel(0x7E1A, 0x3C52);
  ASSERT_EQ(InitDevice_K915(), 1);
  ASSERT_EQ(DynamicCapable(), 1);
  ASSERT_EQ(CloseDevice_K915(), 1);

  sim::Reset();
  sim::AttachPanel(0x5C3F, 0x2B41);
  EXPECT_EQ(InitDevice_K915(), 1);
  EXPECT_EQ(DynamicCapable(), 0);
  ASSERT_EQ(CloseDevice_K915(), 1);

  sim::Reset();
  sim::AttachPanel(0x7E1A, 0x4D63);
  ASSERT_EQ(InitDevice_K915(), 1);
  ASSERT_EQ(DynamicCapable(), 1);
  ASSERT_EQ(CloseDevice_K915(), 1);
  sim::Reset();
  EXPECT_EQ(InitDevice_K915(), 0);
  EXPECT_EQ(DynamicCapable(), 0);
}

TEST_F(PanelTest, SearchWhilePanelOpenClosesItFirst) {
  OpenPanel();
  platform::HANDLE first = OnlyOpenFile();

  ASSERT_EQ(InitDevice_K915(), 1);
  const std::vector<sim::Call>& log = sim::Log();
  // Three closing calls and at least one from the new search; the loop reads entries 0 to 2, so a
  // shorter log has to stop the test here.
  ASSERT_GE(log.size(), 4u);
  const Op closing[] = {Op::CancelIo, Op::FlushQueue, Op::CloseHandle};
  for (std::size_t i = 0; i < std::size(closing); ++i) {
    EXPECT_EQ(log[i].op, closing[i]);
    EXPECT_EQ(log[i].handle, first);
    EXPECT_EQ(log[i].result, 1);
  }
  platform::HANDLE second = OnlyOpenFile();
  EXPECT_NE(second, first);

  sim::ClearLog();
  // A command has to go out on the new handle, which shows that the panel state was switched over
  // and not just the open files.
  EXPECT_EQ(SetLcmDir(90), 1);
  std::vector<sim::Call> sent = sim::Calls(Op::SetOutputReport);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].handle, second);
}

// A handle that would not close is tried once more by the next search, which then lets it go
// whatever the platform answered: the search never stays on a handle it could not close.
TEST_F(PanelTest, SearchTriesAHandleThatWouldNotCloseOnceMoreThenDropsIt) {
  OpenPanel();
  platform::HANDLE stuck = OnlyOpenFile();
  // Two failures: CloseDevice_K915 uses up the first and the search below the second. The close at
  // the end of the test then succeeds.
  sim::FailNext(Op::CloseHandle, 2);
  ASSERT_EQ(CloseDevice_K915(), 0);
  sim::ClearLog();

  ASSERT_EQ(InitDevice_K915(), 1);
  // Entry 2, because closing runs CancelIo, FlushQueue and then CloseHandle; at() throws on a
  // short log instead of reading past its end.
  EXPECT_EQ(sim::Log().at(2).op, Op::CloseHandle);
  EXPECT_EQ(sim::Log().at(2).handle, stuck);
  EXPECT_EQ(sim::Log().at(2).result, 0);
  std::vector<platform::HANDLE> open = sim::OpenFiles();
  ASSERT_EQ(open.size(), 2u);
  // The stuck handle is still open on the bus because its close failed, so two files are open; the
  // order in which they are listed is not assumed.
  platform::HANDLE fresh = open[0] == stuck ? open[1] : open[0];
  sim::ClearLog();
  EXPECT_EQ(SetLcmDir(90), 1);
  EXPECT_EQ(sim::Calls(Op::SetOutputReport).at(0).handle, fresh);
  EXPECT_EQ(CloseDevice_K915(), 1);
  EXPECT_EQ(sim::OpenFiles(), std::vector<platform::HANDLE>{stuck});
}

// `result` and `handleCleared` are separate because a failed CancelIo or FlushQueue makes the
// answer 0 although the handle is closed and dropped.
struct CloseCase {
  const char* name;
  std::optional<Op> failing;
  int result;
  bool handleCleared;  // CloseHandle itself succeeded
};

class PanelClose : public PanelParamTest<CloseCase> {};

TEST_P(PanelClose, CallsAllThreeAndDropsTheHandleOnceItIsClosed) {
  const CloseCase& c = GetParam();
  OpenPanel();
  platform::HANDLE handle = OnlyOpenFile();
  if (c.failing) sim::FailNext(*c.failing);

  EXPECT_EQ(CloseDevice_K915(), c.result);
  // Each row expects all three calls, so a failure in one must not cut the others short.
  EXPECT_EQ(OpSequence({Op::CancelIo, Op::FlushQueue, Op::CloseHandle}),
            (std::vector<Op>{Op::CancelIo, Op::FlushQueue, Op::CloseHandle}));
  for (const sim::Call& call : sim::Log()) EXPECT_EQ(call.handle, handle);

  sim::ClearLog();
  // Once the handle is dropped, sending, checking and closing again answer 0 without a platform
  // call.
  if (c.handleCleared) {
    EXPECT_TRUE(sim::OpenFiles().empty());
    EXPECT_EQ(SetLcmDir(90), 0);
    EXPECT_EQ(CheckHandle(), 0);
    EXPECT_EQ(CloseDevice_K915(), 0);
    EXPECT_TRUE(sim::Log().empty());
  } else {
    // A handle whose CloseHandle failed is kept and still carries commands. The injected failure
    // applied once, so closing again succeeds.
    EXPECT_EQ(SetLcmDir(90), 1);
    std::vector<sim::Call> sent = sim::Calls(Op::SetOutputReport);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].handle, handle);
    EXPECT_EQ(CloseDevice_K915(), 1);
    EXPECT_TRUE(sim::OpenFiles().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PanelClose,
                         ::testing::Values(CloseCase{"AllSucceed", std::nullopt, 1, true},
                                           CloseCase{"CancelFails", Op::CancelIo, 0, true},
                                           CloseCase{"FlushFails", Op::FlushQueue, 0, true},
                                           CloseCase{"CloseHandleFails", Op::CloseHandle, 0,
                                                     false}),
                         kCaseName);

struct CheckCase {
  const char* name;
  // Runs after the panel was opened, so changed IDs look as if the same handle now led to another
  // device.
  std::function<void(std::size_t interface)> arrange;
  int result;
  std::size_t attributeQueries;
};

class PanelCheckHandle : public PanelParamTest<CheckCase> {};

TEST_P(PanelCheckHandle, AsksTheHandleForTheIdentifiedIds) {
  const CheckCase& c = GetParam();
  auto attached = OpenPanel();
  platform::HANDLE handle = OnlyOpenFile();
  c.arrange(attached.index);
  // Arranging may itself log calls, as AfterClose does by closing, so the log is emptied after it.
  sim::ClearLog();

  EXPECT_EQ(CheckHandle(), c.result);
  std::vector<sim::Call> queries = sim::Calls(Op::GetAttributes);
  EXPECT_EQ(queries.size(), c.attributeQueries);
  for (const sim::Call& query : queries) EXPECT_EQ(query.handle, handle);
}

// If the ASSERT in AfterClose fails, it leaves only the lambda, and the test body goes on.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelCheckHandle,
    ::testing::Values(
        CheckCase{"SamePanel", [](std::size_t) {}, 1, 1},
        CheckCase{"OtherVendor", [](std::size_t i) { sim::SetReportedIds(i, 0x5C3F, 0x3C52); }, 0,
                  1},
        CheckCase{"OtherProduct", [](std::size_t i) { sim::SetReportedIds(i, 0x7E1A, 0x4D63); }, 0,
                  1},
        CheckCase{"AttributesFail",
                  [](std::size_t i) { sim::InterfaceAt(i).attributesFail = true; }, 0, 1},
        CheckCase{"AfterClose", [](std::size_t) { ASSERT_EQ(CloseDevice_K915(), 1); }, 0, 0}),
    kCaseName);

}  // namespace
}  // namespace panel_test
