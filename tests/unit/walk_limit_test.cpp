// How far each walk over the interface list reaches: 301 interfaces for the opening walk, 101 for
// the presence queries.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "klav.h"
#include "sim/sim.h"
#include "sim_fixture.h"

namespace {

constexpr std::uint16_t kVendor = 0x2833;
constexpr std::uint16_t kProduct = 0x0001;
constexpr std::uint16_t kFillerVendor = 0x1111;
constexpr std::uint16_t kFillerProduct = 0x2222;

struct Walk {
  const char* name;
  std::uint32_t limit;
  // Whether the query sees the interface at bus index `position`.
  std::function<bool(std::size_t position)> sees;
};

void PrintTo(const Walk& param, std::ostream* os) {
  *os << param.name;
}

const Walk kWalks[] = {
    {"openMyDevice_Read", 301,
     [](std::size_t) {
       void* device = openMyDevice_Read(kVendor, kProduct, 0, 0, 1);
       if (device) CloseDevice(device);
       return device != nullptr;
     }},
    {"IsDeviceConnect", 101, [](std::size_t) { return IsDeviceConnect(kVendor, kProduct, 0, 0); }},
    {"IsDeviceConnect_Number", 101,
     [](std::size_t) { return IsDeviceConnect_Number(kVendor, kProduct, 0, 0) == 1; }},
    {"IsVRFound", 101, [](std::size_t) { return IsVRFound() == 1; }},
    {"GetConnectedHidDevices", 101,
     [](std::size_t position) {
       const auto* untouched = reinterpret_cast<const klav_wchar*>(u"untouched");
       std::vector<const klav_wchar*> paths(position + 2, untouched);
       GetConnectedHidDevices(paths.data());
       // No entry past the last index of the walk is written.
       for (std::size_t i = 101; i < paths.size(); ++i) EXPECT_EQ(paths[i], untouched) << i;
       return paths[position] != untouched &&
              simtest::TextOfPath(paths[position]) == sim::InterfaceAt(position).path;
     }},
};

// The walk, and whether the interface sits on the last index it reaches or on the first beyond.
using LimitCase = std::tuple<Walk, bool>;

class WalkLimit : public simtest::SimTestWithParam<LimitCase> {};

TEST_P(WalkLimit, ReachesTheLastIndexAndNeverAsksBeyond) {
  const auto& [walk, beyond] = GetParam();
  std::size_t position = beyond ? walk.limit : walk.limit - 1;
  for (std::size_t i = 0; i < position; ++i) sim::AttachHid(kFillerVendor, kFillerProduct, 0);
  sim::AttachHid(kVendor, kProduct, 0);
  sim::AttachHid(kFillerVendor, kFillerProduct, 0);

  EXPECT_EQ(walk.sees(position), !beyond);

  auto enums = sim::Calls(sim::Op::EnumInterfaces);
  ASSERT_FALSE(enums.empty());
  for (const sim::Call& call : enums) EXPECT_LT(call.a, walk.limit);
  EXPECT_EQ(enums.back().a, walk.limit - 1);
  EXPECT_EQ(sim::OpenLists(), 0u);
  EXPECT_TRUE(sim::OpenFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Walks, WalkLimit,
                         ::testing::Combine(::testing::ValuesIn(kWalks), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_Beyond" : "_Last");
                         });

}  // namespace
