// A null pointer from the host: every export that would read or write through it answers its
// ordinary failure before any platform call, and one it never touches stays allowed.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "exports/klav.h"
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

NullCase Buffer(const char* name, BufferExport call) {
  return {name, [call](void* d) { return call(d, nullptr, kLength); }};
}

const NullCase kNullCases[] = {
    {"GetAttributesVendor", [](void* d) { return GetAttributes(d, nullptr, &gWord16, &gWord16); }},
    {"GetAttributesVersion", [](void* d) { return GetAttributes(d, &gWord16, &gWord16, nullptr); }},
    Buffer("GetFeature", GetFeature),
    Buffer("SetFeature", SetFeature),
    Buffer("GetInputReport", GetInputReport),
    Buffer("SetOutputReport", SetOutputReport),
    Buffer("GetManufacturerString", GetManufacturerString),
    Buffer("GetProductString", GetProductString),
    Buffer("GetSerialNumberString", GetSerialNumberString),
    Buffer("ReadDeviceInput", ReadDeviceInput),
    {"WriteDeviceOutput", [](void* d) { return WriteDeviceOutput(d, nullptr, kLength); }},
    Buffer("ReadDeviceInput_Overlapped", ReadDeviceInput_Overlapped),
    {"WriteDeviceOutput_Overlapped",
     [](void* d) { return WriteDeviceOutput_Overlapped(d, nullptr, kLength); }},
    {"GetConnectedHidDevices", [](void*) { return GetConnectedHidDevices(nullptr); }},
    {"GetDeviceInfoFirst",
     [](void*) { return GetDeviceInfo(nullptr, &gWord32, &gWord32, &gWord32, &gWord32); }},
    {"GetDeviceInfoLast",
     [](void*) { return GetDeviceInfo(&gWord32, &gWord32, &gWord32, &gWord32, nullptr); }},
    {"GetDisplayModeFirst",
     [](void*) { return GetDisplayMode(7, nullptr, gBytes, gBytes, gArea); }},
    {"GetDisplayModeArea",
     [](void*) { return GetDisplayMode(7, gBytes, gBytes, gBytes, nullptr); }},
    {"SendHostMsg", [](void*) { return SendHostMsg(nullptr, 5); }},
    {"UploadImage_Dynamic", [](void*) { return UploadImage_Dynamic(nullptr, 5, 0); }},
    {"UploadVideo_Dynamic", [](void*) { return UploadVideo_Dynamic(nullptr, 5, 90); }},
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
