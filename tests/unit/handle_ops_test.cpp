// Handle operations: closing, attributes, the thin wrappers and the plain transfers.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>

#include "klav.h"
#include "sim/sim.h"
#include "sim_fixture.h"

namespace {

using platform::HANDLE;
using platform::INVALID_HANDLE_VALUE;

constexpr std::uint16_t kVendor = 0x7e1a;
constexpr std::uint16_t kProduct = 0x3c52;
constexpr std::uint16_t kVersion = 0x0213;
// Marker placed in output variables before a call. It differs from all three values the device
// reports, so a surviving 0xbeef means the output was not written.
constexpr std::uint16_t kUnwritten = 0xbeef;
constexpr std::uint32_t kLength = 48;

// A device opened through the exports, with the log emptied afterwards.
class OpenHandle : public simtest::SimTest {
 protected:
  // The order matters: the base fixture is set up first, the device must be attached before it can
  // be opened, and the log is cleared last so that tests see only their own calls. A failed ASSERT
  // here keeps the test body from running with a null handle.
  void SetUp() override {
    SimTest::SetUp();
    index_ = sim::AttachHid(kVendor, kProduct, 0);
    sim::InterfaceAt(index_).version = kVersion;
    device_ = openMyDevice_Read(kVendor, kProduct, 0, 0, 1);
    ASSERT_NE(device_, nullptr);
    sim::ClearLog();
  }

  // Identifies the simulated interface behind device_, for tests that inspect it or feed it input.
  std::size_t index_ = 0;
  HANDLE device_ = nullptr;
};

// Reduces exports with different signatures to one call that takes just the handle; the lambdas in
// the table supply the other arguments.
struct HandleExport {
  const char* name;
  std::function<int(void*)> call;
};

void PrintTo(const HandleExport& param, std::ostream* os) {
  *os << param.name;
}

// Shared by the captureless lambdas below. Its contents don't matter, since the calls are expected
// to stop at the handle.
std::array<std::uint8_t, kLength> gBuffer;

const HandleExport kHandleExports[] = {
    {"CloseDevice", CloseDevice},
    {"GetAttributes",
     [](void* device) {
       // Besides answering 0, this export must leave its outputs alone for the all-ones handle,
       // which the three checks below confirm. A null handle is treated differently: there the
       // outputs are written.
       std::uint16_t vendorId = kUnwritten, productId = kUnwritten, version = kUnwritten;
       int result = GetAttributes(device, &vendorId, &productId, &version);
       EXPECT_EQ(vendorId, kUnwritten);
       EXPECT_EQ(productId, kUnwritten);
       EXPECT_EQ(version, kUnwritten);
       return result;
     }},
    {"GetFeature", [](void* d) { return GetFeature(d, gBuffer.data(), kLength); }},
    {"SetFeature", [](void* d) { return SetFeature(d, gBuffer.data(), kLength); }},
    {"GetInputReport", [](void* d) { return GetInputReport(d, gBuffer.data(), kLength); }},
    {"SetOutputReport", [](void* d) { return SetOutputReport(d, gBuffer.data(), kLength); }},
    {"GetManufacturerString",
     [](void* d) { return GetManufacturerString(d, gBuffer.data(), kLength); }},
    {"GetProductString", [](void* d) { return GetProductString(d, gBuffer.data(), kLength); }},
    {"GetSerialNumberString",
     [](void* d) { return GetSerialNumberString(d, gBuffer.data(), kLength); }},
    {"ReadDeviceInput", [](void* d) { return ReadDeviceInput(d, gBuffer.data(), kLength); }},
    {"WriteDeviceOutput", [](void* d) { return WriteDeviceOutput(d, gBuffer.data(), kLength); }},
    {"ReadDeviceInput_Overlapped",
     [](void* d) { return ReadDeviceInput_Overlapped(d, gBuffer.data(), kLength); }},
    {"WriteDeviceOutput_Overlapped",
     [](void* d) { return WriteDeviceOutput_Overlapped(d, gBuffer.data(), kLength); }},
};

class AllOnesHandle : public simtest::SimTestWithParam<HandleExport> {};

TEST_P(AllOnesHandle, AnswersZeroWithoutPlatformCall) {
  // A device is present, so the expected 0 comes from the handle value and not from an empty
  // system.
  sim::AttachHid(kVendor, kProduct, 0);
  EXPECT_EQ(GetParam().call(INVALID_HANDLE_VALUE), 0);
  EXPECT_TRUE(sim::Log().empty());
}

INSTANTIATE_TEST_SUITE_P(Exports, AllOnesHandle, ::testing::ValuesIn(kHandleExports),
                         simtest::kCaseName);

class Return123 : public simtest::SimTest {};

TEST_F(Return123, AnswersWithoutDevice) {
  EXPECT_EQ(return123(), 123);
  EXPECT_TRUE(sim::Log().empty());
}

// The two optionals select the setup: no op injects nothing, an op alone makes that step fail, and
// an op with an answer makes it return that number.
struct CloseCase {
  const char* name;
  std::optional<sim::Op> op;
  // Replaces the operation's answer; without it the operation fails.
  std::optional<std::int64_t> answer;
  int result;
};

void PrintTo(const CloseCase& param, std::ostream* os) {
  *os << param.name;
}

// One bad step is enough to turn the result into 0. An answer of 2 (binary 10) has its lowest bit
// clear and counts as failure, while 3 (binary 11) has it set and counts as success.
const CloseCase kCloseCases[] = {
    {"AllSucceed", std::nullopt, std::nullopt, 1},
    {"CancelFails", sim::Op::CancelIo, std::nullopt, 0},
    {"FlushFails", sim::Op::FlushQueue, std::nullopt, 0},
    {"CloseFails", sim::Op::CloseHandle, std::nullopt, 0},
    // Only the lowest bit of an answer counts.
    {"CancelAnswersTwo", sim::Op::CancelIo, 2, 0},
    {"FlushAnswersThree", sim::Op::FlushQueue, 3, 1},
};

// OpenHandle is already a complete test fixture, so only the parameter interface is added to it.
class CloseDeviceTest : public OpenHandle, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseDeviceTest, RunsAllThreeStepsWhateverFails) {
  const CloseCase& test = GetParam();
  if (test.op && test.answer) sim::AnswerNext(*test.op, *test.answer);
  if (test.op && !test.answer) sim::FailNext(*test.op);

  EXPECT_EQ(CloseDevice(device_), test.result);

  // Comparing the whole log fixes both the order and the number of steps: a failed cancel or flush
  // must neither skip the close nor cause a retry.
  EXPECT_EQ(simtest::LoggedOps(),
            (std::vector{sim::Op::CancelIo, sim::Op::FlushQueue, sim::Op::CloseHandle}));
  for (const sim::Call& call : sim::Log()) EXPECT_EQ(call.handle, device_);
  // An empty op also compares unequal to CloseHandle, so the row without a failure is checked too.
  // Only the row whose close fails is exempt.
  if (test.op != sim::Op::CloseHandle) {
    EXPECT_TRUE(sim::OpenFiles().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseDeviceTest, ::testing::ValuesIn(kCloseCases),
                         simtest::kCaseName);

TEST_F(OpenHandle, CloseDeviceOnClosedHandleStillRunsAllSteps) {
  ASSERT_EQ(CloseDevice(device_), 1);
  // Drops the three steps of the first close, leaving just those of the second to compare.
  sim::ClearLog();
  EXPECT_EQ(CloseDevice(device_), 0);
  EXPECT_EQ(simtest::LoggedOps(),
            (std::vector{sim::Op::CancelIo, sim::Op::FlushQueue, sim::Op::CloseHandle}));
}

TEST_F(OpenHandle, GetAttributesWritesTheReportedIds) {
  std::uint16_t vendorId = kUnwritten, productId = kUnwritten, version = kUnwritten;
  EXPECT_EQ(GetAttributes(device_, &vendorId, &productId, &version), 1);
  EXPECT_EQ(vendorId, kVendor);
  EXPECT_EQ(productId, kProduct);
  EXPECT_EQ(version, kVersion);
  ASSERT_EQ(sim::Calls(sim::Op::GetAttributes).size(), 1u);
  EXPECT_EQ(sim::Calls(sim::Op::GetAttributes).front().handle, device_);
}

// Unlike the all-ones handle, null is passed on to the platform query. The query fails, yet the
// outputs are overwritten; the test requires only that they changed, not which values they hold.
TEST_F(OpenHandle, GetAttributesOfNullHandleFailsAndStillWritesOutputs) {
  std::uint16_t vendorId = kUnwritten, productId = kUnwritten, version = kUnwritten;
  EXPECT_EQ(GetAttributes(nullptr, &vendorId, &productId, &version), 0);
  ASSERT_EQ(sim::Calls(sim::Op::GetAttributes).size(), 1u);
  EXPECT_EQ(sim::Calls(sim::Op::GetAttributes).front().handle, nullptr);
  EXPECT_NE(vendorId, kUnwritten);
  EXPECT_NE(productId, kUnwritten);
  EXPECT_NE(version, kUnwritten);
}

// An answer of 2 comes back as 2, whereas CloseDevice reduces each answer to its lowest bit. The
// outputs stay uninitialised because they are never read here.
TEST_F(OpenHandle, GetAttributesHandsBackTheQueryAnswer) {
  std::uint16_t vendorId, productId, version;
  sim::AnswerNext(sim::Op::GetAttributes, 2);
  EXPECT_EQ(GetAttributes(device_, &vendorId, &productId, &version), 2);
  sim::FailNext(sim::Op::GetAttributes);
  EXPECT_EQ(GetAttributes(device_, &vendorId, &productId, &version), 0);
}

// Pairs an export with the one platform operation it must trigger. A plain function pointer
// suffices because no entry captures anything.
struct Wrapper {
  const char* name;
  int (*call)(void* device, void* buffer, std::uint32_t length);
  sim::Op op;
};

void PrintTo(const Wrapper& param, std::ostream* os) {
  *os << param.name;
}

const Wrapper kWrappers[] = {
    {"GetFeature", GetFeature, sim::Op::GetFeature},
    {"SetFeature", SetFeature, sim::Op::SetFeature},
    {"GetInputReport", GetInputReport, sim::Op::GetInputReport},
    {"SetOutputReport", SetOutputReport, sim::Op::SetOutputReport},
    {"GetManufacturerString", GetManufacturerString, sim::Op::GetManufacturerString},
    {"GetProductString", GetProductString, sim::Op::GetProductString},
    {"GetSerialNumberString", GetSerialNumberString, sim::Op::GetSerialNumberString},
    {"ReadDeviceInput", ReadDeviceInput, sim::Op::ReadFile},
    {"WriteDeviceOutput",
     [](void* d, void* b, std::uint32_t n) { return WriteDeviceOutput(d, b, n); },
     sim::Op::WriteFile},
};

class WrapperTest : public OpenHandle, public ::testing::WithParamInterface<Wrapper> {};

// Covers three answers per export: the simulator's own, a forced 2 and a failure. The 2 would
// expose a wrapper that turns any nonzero answer into 1.
TEST_P(WrapperTest, ForwardsArgumentsAndAnswerUnchanged) {
  const Wrapper& wrapper = GetParam();
  std::array<std::uint8_t, kLength> buffer{};
  buffer[0] = 1;

  int answer = wrapper.call(device_, buffer.data(), kLength);

  // Exactly one entry means the wrapper adds no platform calls of its own.
  ASSERT_EQ(sim::Log().size(), 1u);
  const sim::Call& call = sim::Log().front();
  EXPECT_EQ(call.op, wrapper.op);
  EXPECT_EQ(call.handle, device_);
  EXPECT_EQ(call.a, kLength);
  // The plain transfers pass no overlapped record.
  EXPECT_EQ(call.b, 0u);
  EXPECT_EQ(answer, call.result);

  sim::AnswerNext(wrapper.op, 2);
  EXPECT_EQ(wrapper.call(device_, buffer.data(), kLength), 2);
  sim::FailNext(wrapper.op);
  EXPECT_EQ(wrapper.call(device_, buffer.data(), kLength), 0);
}

INSTANTIATE_TEST_SUITE_P(Exports, WrapperTest, ::testing::ValuesIn(kWrappers), simtest::kCaseName);

TEST_F(OpenHandle, WrappersUseTheCallersBuffer) {
  std::array<std::uint8_t, 8> feature{3, 10, 20, 30, 40, 50, 60, 70};
  ASSERT_EQ(SetFeature(device_, feature.data(), feature.size()), 1);
  EXPECT_EQ(sim::Calls(sim::Op::SetFeature).front().data,
            std::vector<std::uint8_t>(feature.begin(), feature.end()));
  // By HID convention the first byte selects the report, so only the 3 is filled in. Bytes 1 to 7
  // start at zero and must come back as 10 to 70.
  std::array<std::uint8_t, 8> fetched{3};
  ASSERT_EQ(GetFeature(device_, fetched.data(), fetched.size()), 1);
  EXPECT_EQ(fetched, feature);

  std::array<char16_t, 32> text{};
  // The length is in bytes, not characters: 32 char16_t elements make 64.
  ASSERT_EQ(GetProductString(device_, text.data(), sizeof text), 1);
  EXPECT_EQ(std::u16string(text.data()), sim::InterfaceAt(index_).device->Product());
}

TEST_F(OpenHandle, PlainTransfersMoveTheCallersBytes) {
  std::vector<std::uint8_t> input{0, 1, 2, 3, 4, 5, 6, 7};
  // Input is queued before the read so that the plain transfer finds data waiting.
  sim::SendInput(index_, input);
  std::vector<std::uint8_t> received(input.size());
  // Plain transfers are checked for a nonzero answer and for the bytes moved, not for a particular
  // success value.
  EXPECT_NE(ReadDeviceInput(device_, received.data(), received.size()), 0);
  EXPECT_EQ(received, input);

  std::vector<std::uint8_t> output{9, 8, 7, 6};
  EXPECT_NE(WriteDeviceOutput(device_, output.data(), output.size()), 0);
  ASSERT_EQ(sim::Calls(sim::Op::WriteFile).size(), 1u);
  EXPECT_EQ(sim::Calls(sim::Op::WriteFile).front().data, output);
}

}  // namespace
