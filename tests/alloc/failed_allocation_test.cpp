// Runs alone in its own process: it replaces the global allocation functions so that one chosen
// allocation fails, as on a machine out of memory, and shows that no export lets the failure
// escape to the host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "klav.h"
#include "sim/panel.h"
#include "sim/sim.h"

namespace {

// Allocations still to succeed before one fails; -1 while none is to fail.
int gAllocationsBeforeFailure = -1;

void* Allocate(std::size_t size) {
  if (gAllocationsBeforeFailure == 0) {
    gAllocationsBeforeFailure = -1;
    return nullptr;
  }
  if (gAllocationsBeforeFailure > 0) --gAllocationsBeforeFailure;
  return std::malloc(size ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

// Every form that shares one heap with the others is replaced, so that memory always goes back
// to the allocator it came from.
void* operator new(std::size_t size) {
  return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}

namespace {

constexpr std::uint32_t kUntouched = 0xA5A5A5A5;

struct AllocationCase {
  const char* name;
  // Calls the export with a readable file; answers 1 for a buffer or a success, else 0.
  std::function<int(std::string path)> call;
  // The device file name a success stores the file under; null for a read alone.
  const char* stored;
};

const AllocationCase kCases[] = {
    {"GetFileBuffer",
     [](std::string path) {
       std::uint32_t size = kUntouched;
       std::uint8_t* buffer = GetFileBuffer(std::move(path), &size);
       EXPECT_EQ(size, buffer ? 5u : kUntouched);
       delete[] buffer;
       return buffer ? 1 : 0;
     },
     nullptr},
    {"UpdateFile",
     [](std::string path) { return UpdateFile(std::move(path), std::string("clip.mp4")); },
     "clip.mp4"},
    {"UploadImage_Dynamic_byString",
     [](std::string path) { return UploadImage_Dynamic_byString(std::move(path), 0); },
     "M7-S0-O-R0.png"},
    {"UploadVideo_Dynamic_byString",
     [](std::string path) { return UploadVideo_Dynamic_byString(std::move(path), 90); },
     "M7-S0-V-R1.mp4"},
};

class FailedAllocation : public ::testing::TestWithParam<AllocationCase> {
 protected:
  void SetUp() override {
    CloseDevice_K915();
    sim::Reset();
    panel_ = sim::AttachPanel().panel;
    ASSERT_EQ(InitDevice_K915(), 1);
    path_ = (std::filesystem::temp_directory_path() / "klav-failed-allocation.bin").string();
    std::ofstream(path_, std::ios::binary) << "bytes";
    sim::ClearLog();
  }
  void TearDown() override {
    CloseDevice_K915();
    sim::Reset();
  }

  bool NothingOnTheWire() const {
    return sim::Calls(sim::Op::SetOutputReport).empty() && sim::Calls(sim::Op::WriteFile).empty();
  }

  std::string path_;
  std::shared_ptr<sim::PanelDevice> panel_;
};

TEST_P(FailedAllocation, FirstAllocationOfTheCallFailsAndNothingIsSent) {
  // The path is moved in, so the first allocation is the library's own.
  std::string path = path_;
  gAllocationsBeforeFailure = 0;
  int result = 1;
  EXPECT_NO_THROW(result = GetParam().call(std::move(path)));
  bool failed = gAllocationsBeforeFailure == -1;
  gAllocationsBeforeFailure = -1;
  ASSERT_TRUE(failed) << "the call allocated nothing";
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(NothingOnTheWire());
}

// The same call with memory to spare goes through: only the failed allocation stopped it.
TEST_P(FailedAllocation, WithMemoryTheSameCallSucceeds) {
  EXPECT_EQ(GetParam().call(path_), 1);
}

// Every allocation of the call fails in turn, the library's and the simulated platform's alike:
// whichever it is, no exception leaves the export, and a success is one the panel shows (the
// library retries a report that failed, so a failed allocation may still end in a success).
class EachAllocation : public FailedAllocation {};

TEST_P(EachAllocation, FailingInTurnLetsNoExceptionOut) {
  constexpr int kMostAllocations = 200;
  for (int k = 0; k < kMostAllocations; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
    TearDown();
    SetUp();
    std::string path = path_;
    gAllocationsBeforeFailure = k;
    int result = 1;
    EXPECT_NO_THROW(result = GetParam().call(std::move(path)));
    bool failed = gAllocationsBeforeFailure == -1;
    gAllocationsBeforeFailure = -1;
    if (!failed) return;
    if (result == 1 && GetParam().stored) {
      auto file = panel_->storage.find(GetParam().stored);
      ASSERT_NE(file, panel_->storage.end()) << "a success with nothing stored";
      EXPECT_EQ(std::string(file->second.begin(), file->second.end()), "bytes");
    }
  }
  ADD_FAILURE() << "the call still allocates after " << kMostAllocations << " allocations";
}

INSTANTIATE_TEST_SUITE_P(Exports, FailedAllocation, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The file exports, and exports of every layer that reach the simulated platform's objects
// (handles, lists, events, the panel's transfer and storage).
std::vector<AllocationCase> EveryLayer() {
  std::vector<AllocationCase> cases(std::begin(kCases), std::end(kCases));
  const std::uint8_t picture[] = {'b', 'y', 't', 'e', 's'};
  cases.push_back({"UploadImage_Dynamic",
                   [picture](std::string) { return UploadImage_Dynamic(picture, 5, 90); },
                   "M7-S0-O-R1.png"});
  cases.push_back({"KLAV_InitDevice",
                   [](std::string) {
                     std::uint32_t count = 0;
                     return KLAV_InitDevice(&count) == Success ? 1 : 0;
                   },
                   nullptr});
  cases.push_back({"openMyDevice_Overlapped",
                   [](std::string) {
                     void* device = openMyDevice_Overlapped(0x7E1A, 0x3C52, 0, 0, 1);
                     if (device) CloseDevice(device);
                     return device ? 1 : 0;
                   },
                   nullptr});
  cases.push_back({"GetConnectedHidDevices",
                   [](std::string) {
                     const klav_wchar* paths[101] = {};
                     return GetConnectedHidDevices(paths) > 0 ? 1 : 0;
                   },
                   nullptr});
  cases.push_back({"SetLcmDir", [](std::string) { return SetLcmDir(180); }, nullptr});
  cases.push_back({"GetProductString",
                   [](std::string) {
                     void* device = openMyDevice(0x7E1A, 0x3C52, 0, 0, 1);
                     char16_t text[32] = {};
                     int ok = device ? GetProductString(device, text, sizeof text) : 0;
                     if (device) CloseDevice(device);
                     return ok;
                   },
                   nullptr});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Exports, EachAllocation, ::testing::ValuesIn(EveryLayer()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
