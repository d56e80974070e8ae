// Identification and the registry as a host sees them: the device-info record, and what
// KLAV_InitDevice registers.
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "klav.h"
#include "tests/unit/api_fixture.h"

namespace api_test {
namespace {

constexpr std::size_t kRecordSize = 72;
constexpr std::size_t kNameField = 32;
constexpr std::uint8_t kUntouched = 0xCC;
// Lowest byte 24: dynamic-capable; every byte differs, so a byte out of place shows.
constexpr std::uint32_t kInfoWord = 0x0A0B0C18;

// The record as the host must find it: IDs and information word least significant byte first,
// then the two name fields, each padded with zeros to 32 bytes.
Bytes ExpectedRecord(std::uint16_t vendorId, std::uint16_t productId, std::uint32_t infoWord,
                     std::string_view productName) {
  Bytes record = {static_cast<std::uint8_t>(vendorId), static_cast<std::uint8_t>(vendorId >> 8),
                  static_cast<std::uint8_t>(productId), static_cast<std::uint8_t>(productId >> 8)};
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<std::uint8_t>(infoWord >> (8 * i)));
  for (std::string_view name : {productName, std::string_view("VYR")}) {
    Bytes field = BytesOfText(name);
    field.resize(kNameField, 0);
    record.insert(record.end(), field.begin(), field.end());
  }
  return record;
}

// What KLAV_GetDeviceInfo writes into a host buffer larger than the record.
struct Copied {
  ErrorCode code;
  Bytes record;
  Bytes behind;
};
Copied CopyDeviceInfo(std::uint32_t index = 0) {
  alignas(PanelDeviceInfo) std::uint8_t buffer[kRecordSize + 8];
  std::memset(buffer, kUntouched, sizeof buffer);
  ErrorCode code = KLAV_GetDeviceInfo(reinterpret_cast<PanelDeviceInfo*>(buffer), index);
  return {code, Bytes(buffer, buffer + kRecordSize),
          Bytes(buffer + kRecordSize, buffer + sizeof buffer)};
}

struct ModelCase {
  const char* name;
  std::uint16_t vendorId;
  std::uint16_t productId;
  std::string_view productName;
};

class ApiDeviceRecord : public ApiParamTest<ModelCase> {};

TEST_P(ApiDeviceRecord, HoldsTheIdentityAndTheNamesInFixedFields) {
  const ModelCase& m = GetParam();
  InitPanel(m.vendorId, m.productId, kInfoWord);
  Copied copied = CopyDeviceInfo();
  ASSERT_EQ(copied.code, Success);
  EXPECT_EQ(copied.record, ExpectedRecord(m.vendorId, m.productId, kInfoWord, m.productName));
  EXPECT_EQ(copied.behind, Bytes(8, kUntouched));
  // The record is the identity stored at identification: nothing goes to the panel.
  EXPECT_TRUE(sim::Log().empty());
}

INSTANTIATE_TEST_SUITE_P(Models, ApiDeviceRecord,
                         ::testing::Values(ModelCase{"K915", 0x7E1A, 0x3C52, "QOR SOLVANTERA K915"},
                                           ModelCase{"K714", 0x7E1A, 0x2B41, "QOR SOLVANTERA K714"},
                                           ModelCase{"T915", 0x7E1A, 0x4D63, "QOR SOLVANTERA T915"},
                                           ModelCase{"T418", 0x7E1A, 0x5E74, "QOR SOLVANTERA T418"},
                                           ModelCase{"K915Qor", 0x5C3F, 0x3C52, ""},
                                           ModelCase{"Unlisted", 0x5C3F, 0x2B41, ""}),
                         kCaseName);

// The model code of an earlier panel does not outlive the search that finds the next one.
TEST_F(ApiTest, UnlistedPanelAfterAK915HasNoProductName) {
  InitPanel(kVendor, kProductK915, kInfoWord);
  ASSERT_EQ(CopyDeviceInfo().record,
            ExpectedRecord(kVendor, kProductK915, kInfoWord, "QOR SOLVANTERA K915"));

  sim::Reset();
  InitPanel(kVendorQor, kProductUnlisted, kInfoWord);
  EXPECT_EQ(CopyDeviceInfo().record, ExpectedRecord(kVendorQor, kProductUnlisted, kInfoWord, ""));
}

TEST_F(ApiTest, DeviceInfoWithInformationWordZeroFailsAndLeavesTheRecord) {
  InitPanel(kVendor, kProductK915, 0);
  Copied copied = CopyDeviceInfo();
  EXPECT_EQ(copied.code, Failure);
  EXPECT_EQ(copied.record, Bytes(kRecordSize, kUntouched));
}

// The information word of an earlier panel does not outlive a search whose reading failed: the
// panel found reports none, and without a reading a K915 is not dynamic-capable.
TEST_F(ApiTest, UnreadablePanelReportsNoInformationWord) {
  auto [index, panel] = InitPanel(kVendor, kProductK915, kInfoWord);
  ASSERT_EQ(KLAV_CloseDevice(), Success);
  panel->replyFault = sim::ReplyFault::NoReply;
  std::uint32_t count = 0;
  ASSERT_EQ(KLAV_InitDevice(&count), Success);
  Copied copied = CopyDeviceInfo();
  EXPECT_EQ(copied.code, Failure);
  EXPECT_EQ(copied.record, Bytes(kRecordSize, kUntouched));
  EXPECT_EQ(KLAV_SwitchMode_Dynamic(0), NotSupported);
}

// The platform refuses every device-information command, yet the panel took it and answers, so
// the fetch after the refused send finds a valid reply.
class InfoSendRefusedPanel : public sim::PanelDevice {
 public:
  bool SetOutputReport(std::span<const std::uint8_t> report) override {
    bool taken = sim::PanelDevice::SetOutputReport(report);
    return taken && !(refusing && report[kCommandNumberByte] == 0x14);
  }
  bool refusing = true;
};

struct RefusedSendCase {
  const char* name;
  std::uint32_t infoWord;
  ErrorCode switched;
  Bytes sent;  // accepted commands of the switch
};

class ApiRefusedInfoSend : public ApiParamTest<RefusedSendCase> {};

// The word the record reports is the word that decides the model's dynamic mode.
TEST_P(ApiRefusedInfoSend, RecordAndDynamicModeFollowTheSameWord) {
  const RefusedSendCase& c = GetParam();
  auto panel = std::make_shared<InfoSendRefusedPanel>();
  panel->infoWord = c.infoWord;
  sim::AttachPanel(kVendor, kProductK915, panel);
  std::uint32_t count = 0;
  ASSERT_EQ(KLAV_InitDevice(&count), Success);
  std::vector<sim::Call> sends = sim::Calls(sim::Op::SetOutputReport);
  ASSERT_FALSE(sends.empty());
  for (const sim::Call& send : sends) EXPECT_EQ(send.result, 0);
  Copied copied = CopyDeviceInfo();
  ASSERT_EQ(copied.code, Success);
  EXPECT_EQ(copied.record,
            ExpectedRecord(kVendor, kProductK915, c.infoWord, "QOR SOLVANTERA K915"));

  panel->refusing = false;
  sim::ClearLog();
  EXPECT_EQ(KLAV_SwitchMode_Dynamic(0), c.switched);
  EXPECT_EQ(SentCommands(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Firmware, ApiRefusedInfoSend,
    ::testing::Values(RefusedSendCase{"Dynamic", kDynamicFirmware, Success, {0x14, 0x3A, 0x50}},
                      RefusedSendCase{"Static", kStaticFirmware, NotSupported, {}}),
    kCaseName);

TEST_F(ApiTest, InitWithoutPanelRegistersNothing) {
  std::uint32_t count = 7;
  EXPECT_EQ(KLAV_InitDevice(&count), DeviceNotFound);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(CopyDeviceInfo().code, InvalidParameter);
  EXPECT_TRUE(sim::Calls(sim::Op::SetOutputReport).empty());
}

// A second KLAV_InitDevice drops the first entry without closing it through the device object.
TEST_F(ApiTest, InitTwiceKeepsOneEntry) {
  InitPanel();
  std::uint32_t count = 0;
  ASSERT_EQ(KLAV_InitDevice(&count), Success);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(SentCommands(), Bytes{0x14});
  EXPECT_EQ(CopyDeviceInfo(0).code, Success);
  EXPECT_EQ(CopyDeviceInfo(1).code, InvalidParameter);
  ScreenInfo info{};
  EXPECT_EQ(KLAV_GetScreenInfo(&info, 0), Success);
}

}  // namespace
}  // namespace api_test
