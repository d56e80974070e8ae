// A null pointer from the host: every export that would read or write through it answers its
// ordinary failure before any platform call, and one it never touches stays allowed.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "klav.h"
#include "tests/unit/api_fixture.h"

namespace api_test {
namespace {

struct NullCase {
  const char* name;
  // Called with an open panel handle; answers what the export answered, widened.
  std::function<std::int64_t(void* device)> call;
};

constexpr std::uint32_t kLength = 8;

std::uint8_t gBytes[kLength];
std::uint16_t gWord16;
std::uint32_t gWord32;
std::uint8_t gArea[16];

// A file that exists, so that only the null size pointer can make GetFileBuffer fail.
std::string ExistingFile() {
  std::filesystem::path path = std::filesystem::temp_directory_path() / "klav-null-pointer.bin";
  std::ofstream(path, std::ios::binary) << "bytes";
  return path.string();
}

using BufferExport = int (*)(void*, void*, std::uint32_t);

// The exports that take a count with their pointer, called with a null pointer and `count`: the
// smallest count that makes them read or write (1) must be refused as surely as any other.
std::vector<NullCase> CountedCases(std::uint32_t count) {
  auto buffer = [count](const char* name, BufferExport call) {
    return NullCase{name, [call, count](void* d) { return call(d, nullptr, count); }};
  };
  return {
      buffer("GetFeature", GetFeature),
      buffer("SetFeature", SetFeature),
      buffer("GetInputReport", GetInputReport),
      buffer("SetOutputReport", SetOutputReport),
      buffer("GetManufacturerString", GetManufacturerString),
      buffer("GetProductString", GetProductString),
      buffer("GetSerialNumberString", GetSerialNumberString),
      buffer("ReadDeviceInput", ReadDeviceInput),
      {"WriteDeviceOutput", [count](void* d) { return WriteDeviceOutput(d, nullptr, count); }},
      buffer("ReadDeviceInput_Overlapped", ReadDeviceInput_Overlapped),
      {"WriteDeviceOutput_Overlapped",
       [count](void* d) { return WriteDeviceOutput_Overlapped(d, nullptr, count); }},
      {"SendHostMsg", [count](void*) { return SendHostMsg(nullptr, count); }},
      {"UploadImage_Dynamic", [count](void*) { return UploadImage_Dynamic(nullptr, count, 0); }},
      {"UploadVideo_Dynamic", [count](void*) { return UploadVideo_Dynamic(nullptr, count, 90); }},
  };
}

const NullCase kNullCases[] = {
    {"GetAttributesVendor", [](void* d) { return GetAttributes(d, nullptr, &gWord16, &gWord16); }},
    {"GetAttributesVersion", [](void* d) { return GetAttributes(d, &gWord16, &gWord16, nullptr); }},
    {"GetConnectedHidDevices", [](void*) { return GetConnectedHidDevices(nullptr); }},
    {"GetDeviceInfoFirst",
     [](void*) { return GetDeviceInfo(nullptr, &gWord32, &gWord32, &gWord32, &gWord32); }},
    {"GetDeviceInfoLast",
     [](void*) { return GetDeviceInfo(&gWord32, &gWord32, &gWord32, &gWord32, nullptr); }},
    {"GetDisplayModeFirst",
     [](void*) { return GetDisplayMode(7, nullptr, gBytes, gBytes, gArea); }},
    {"GetDisplayModeArea",
     [](void*) { return GetDisplayMode(7, gBytes, gBytes, gBytes, nullptr); }},
    {"GetFileBuffer",
     [](void*) {
       std::uint8_t* buffer = GetFileBuffer(ExistingFile(), nullptr);
       delete[] buffer;
       return buffer == nullptr ? 0 : 1;
     }},
};

class NullPointer : public ApiParamTest<NullCase> {};

TEST_P(NullPointer, AnswersFailureBeforeAnyPlatformCall) {
  InitPanel();
  ASSERT_EQ(sim::OpenFiles().size(), 1u);
  void* device = sim::OpenFiles().front();
  EXPECT_EQ(GetParam().call(device), 0);
  EXPECT_TRUE(sim::Log().empty());
}

INSTANTIATE_TEST_SUITE_P(Exports, NullPointer, ::testing::ValuesIn(kNullCases), kCaseName);
INSTANTIATE_TEST_SUITE_P(CountOfOne, NullPointer, ::testing::ValuesIn(CountedCases(1)), kCaseName);
INSTANTIATE_TEST_SUITE_P(CountOfEight, NullPointer, ::testing::ValuesIn(CountedCases(kLength)),
                         kCaseName);

// With a count of 0 the pointer is never read, and the call goes ahead as for any other buffer.
TEST_F(ApiTest, NullPointerWithNothingToReadIsAllowed) {
  auto [index, panel] = InitPanel();
  EXPECT_EQ(SendHostMsg(nullptr, 0), 1);
  EXPECT_EQ(UploadImage_Dynamic(nullptr, 0, 0), 1);
  EXPECT_EQ(SentCommands(), (Bytes{0x3A, 0x20, 0x22, 0x26}));
  EXPECT_EQ(panel->lastHostMessage, Bytes(55, 0));
  ASSERT_EQ(panel->storage.count("M7-S0-O-R0.png"), 1u);
  EXPECT_TRUE(panel->storage.at("M7-S0-O-R0.png").empty());

  sim::ClearLog();
  EXPECT_EQ(WriteDeviceOutput(sim::OpenFiles().front(), nullptr, 0), 0);
  EXPECT_EQ(sim::Calls(sim::Op::WriteFile).size(), 1u);
}

}  // namespace
}  // namespace api_test
