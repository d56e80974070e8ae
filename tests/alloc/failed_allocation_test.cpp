// Runs alone in its own process: it replaces the global allocation functions so that one chosen
// allocation fails, as on a machine out of memory, and shows that no export lets the failure
// escape to the host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>

#include "exports/klav.h"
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
};

const AllocationCase kCases[] = {
    {"GetFileBuffer",
     [](std::string path) {
       std::uint32_t size = kUntouched;
       std::uint8_t* buffer = GetFileBuffer(std::move(path), &size);
       EXPECT_EQ(size, buffer ? 5u : kUntouched);
       delete[] buffer;
       return buffer ? 1 : 0;
     }},
    {"UpdateFile",
     [](std::string path) { return UpdateFile(std::move(path), std::string("clip.mp4")); }},
    {"UploadImage_Dynamic_byString",
     [](std::string path) { return UploadImage_Dynamic_byString(std::move(path), 0); }},
    {"UploadVideo_Dynamic_byString",
     [](std::string path) { return UploadVideo_Dynamic_byString(std::move(path), 90); }},
};

class FailedAllocation : public ::testing::TestWithParam<AllocationCase> {
 protected:
  void SetUp() override {
    CloseDevice_K915();
    sim::Reset();
    sim::AttachPanel();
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

INSTANTIATE_TEST_SUITE_P(Exports, FailedAllocation, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
