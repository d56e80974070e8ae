#include <gtest/gtest.h>

#include "hid/device_path.h"
#include "klav.h"
#include "sim/sim.h"
#include "sim_fixture.h"

namespace {

// Asks the matcher directly, with no device attached: a path built from four values accepts those
// values and refuses the same request once the interface is 1 instead of 0.
TEST(DevicePath, MatchesOwnFields) {
  auto path = sim::MakePath(0x7e1a, 0x3c52, 0, 1);
  EXPECT_TRUE(hid::DevicePathMatches(path, 0x7e1a, 0x3c52, 0, 1));
  EXPECT_FALSE(hid::DevicePathMatches(path, 0x7e1a, 0x3c52, 1, 1));
}

// The handwritten paths below spell these two values as 7e1a and 3c52, so a change here must be
// repeated in those literals.
constexpr std::uint16_t kVendor = 0x7e1a;
constexpr std::uint16_t kProduct = 0x3c52;

// One path against one request: `strict` is the verdict of the opening walk and of the count,
// `loose` that of IsDeviceConnect.
struct PathCase {
  const char* name;
  std::u16string path;
  // Full 32-bit values, so that a row can request numbers too wide for the path's digit fields.
  std::uint32_t vendorId, productId, interfaceNumber, collection;
  bool strict;
  bool loose;
};

void PrintTo(const PathCase& param, std::ostream* os) {
  *os << param.name;
}

// Both strings must stay above the table: namespace-scope objects in one file are initialised in
// order of definition, and the rows copy them.
const std::u16string kCollectionAfterProduct = sim::MakePath(kVendor, kProduct, std::nullopt, 1);
const std::u16string kEndsAfterProduct = u"\\\\?\\hid#vid_7e1a&pid_3c52";

// The loose check goes by digit position: in &xx_05 it reads 05 as the interface and refuses 3,
// while the strict rule, finding no mi_, leaves the interface untested. The loose check also lets
// a requested interface of 0 pass against mi_01. A request of 0x100 must match neither 10, its
// first two digits, nor 00, its low byte.
const PathCase kPathCases[] = {
    {"AllFieldsMatch", sim::MakePath(kVendor, kProduct, 0, 1), kVendor, kProduct, 0, 1, true, true},
    {"OtherInterface", sim::MakePath(kVendor, kProduct, 0, 1), kVendor, kProduct, 1, 1, false,
     false},
    {"OtherCollection", sim::MakePath(kVendor, kProduct, 0, 1), kVendor, kProduct, 0, 2, false,
     false},
    {"OtherProduct", sim::MakePath(kVendor, kProduct, 0, 1), kVendor, kProduct + 1, 0, 1, false,
     false},
    {"InterfaceZeroAgainstField01", sim::MakePath(kVendor, kProduct, 1, 1), kVendor, kProduct, 0, 0,
     false, true},
    {"InterfaceZeroWithoutField", sim::MakePath(kVendor, kProduct), kVendor, kProduct, 0, 0, true,
     true},
    {"InterfaceTwoWithoutField", sim::MakePath(kVendor, kProduct), kVendor, kProduct, 2, 0, false,
     false},
    {"CollectionZeroWithField", sim::MakePath(kVendor, kProduct, 1, 2), kVendor, kProduct, 1, 0,
     true, true},
    {"CollectionWithoutField", sim::MakePath(kVendor, kProduct, 1), kVendor, kProduct, 1, 1, false,
     false},
    {"CollectionDigitsWithoutField", u"\\\\?\\hid#vid_7e1a&pid_3c52&mi_01#abc01#", kVendor,
     kProduct, 1, 1, false, true},
    {"FieldWithoutMiLeavesInterfaceUntested", u"\\\\?\\hid#vid_7e1a&pid_3c52&xx_05&col01#", kVendor,
     kProduct, 3, 1, true, false},
    {"CollectionAfterProductAnyInterface", kCollectionAfterProduct, kVendor, kProduct, 5, 0, true,
     false},
    {"CollectionAfterProductDigitsReadAsInterface", kCollectionAfterProduct, kVendor, kProduct, 1,
     0, true, true},
    {"CollectionAfterProductWithCollection", kCollectionAfterProduct, kVendor, kProduct, 0, 1,
     false, false},
    {"VendorZero", sim::MakePath(0, kProduct, 0), 0, kProduct, 0, 0, false, true},
    {"ProductZero", sim::MakePath(kVendor, 0, 0), kVendor, 0, 0, 0, false, true},
    {"VendorZeroAgainstOtherVendor", sim::MakePath(kVendor, kProduct, 0), 0, kProduct, 0, 0, false,
     false},
    {"UpperCaseDigits", u"\\\\?\\hid#vid_7E1A&pid_3C52&mi_00&col01#", kVendor, kProduct, 0, 1,
     false, false},
    {"UpperCasePath", u"\\\\?\\HID#VID_7E1A&PID_3C52&MI_00#7&2F1C0A4B&0&0000#", kVendor, kProduct,
     0, 0, false, false},
    {"UpperHalvesIgnored", sim::MakePath(kVendor, kProduct, 1, 1), 0xffff0000u | kVendor,
     0x00010000u | kProduct, 0x00020001, 0x00030001, true, true},
    {"InterfaceAbove255NotCut", sim::MakePath(kVendor, kProduct, 0x10, 1), kVendor, kProduct, 0x100,
     1, false, false},
    {"InterfaceAbove255NotWrapped", sim::MakePath(kVendor, kProduct, 0, 1), kVendor, kProduct,
     0x100, 1, false, false},
    {"CollectionAbove255NotCut", sim::MakePath(kVendor, kProduct, 0, 0x10), kVendor, kProduct, 0,
     0x100, false, false},
    {"CollectionAbove255NotWrapped", sim::MakePath(kVendor, kProduct, 0, 0), kVendor, kProduct, 0,
     0x100, false, false},
    // Positions past the end of a short path hold nothing.
    {"EmptyPath", u"", kVendor, kProduct, 0, 0, false, false},
    {"EndsInsideVendor", u"\\\\?\\hid#vid_7e1", kVendor, kProduct, 0, 0, false, false},
    {"EndsAfterProduct", kEndsAfterProduct, kVendor, kProduct, 0, 0, true, true},
    {"EndsAfterProductWithInterface", kEndsAfterProduct, kVendor, kProduct, 1, 0, false, false},
    {"EndsAfterProductWithCollection", kEndsAfterProduct, kVendor, kProduct, 0, 1, false, false},
    {"EndsInsideInterfaceDigits", u"\\\\?\\hid#vid_7e1a&pid_3c52&mi_0", kVendor, kProduct, 0, 0,
     false, true},
    {"EndsInsideCollectionDigits", u"\\\\?\\hid#vid_7e1a&pid_3c52&mi_00&col0", kVendor, kProduct, 0,
     1, false, false},
};

class DevicePathTests : public simtest::SimTestWithParam<PathCase> {};

TEST_P(DevicePathTests, StrictAndLooseVerdicts) {
  const PathCase& test = GetParam();
  // The attributes report the requested IDs, so only the path decides.
  simtest::AttachPath(test.path, hid::Low16(test.vendorId), hid::Low16(test.productId));
  auto ids = std::make_tuple(test.vendorId, test.productId, test.interfaceNumber, test.collection);

  EXPECT_EQ(std::apply(IsDeviceConnect, ids), test.loose ? 1 : 0);
  // With a single device attached the count can only be 0 or 1, so it serves as a verdict.
  EXPECT_EQ(std::apply(IsDeviceConnect_Number, ids), test.strict ? 1 : 0);
  void* device = std::apply(openMyDevice_Read, std::tuple_cat(ids, std::make_tuple(1u)));
  EXPECT_EQ(device != nullptr, test.strict);
  // A refused open returns null and leaves nothing to close.
  if (device) CloseDevice(device);
}

INSTANTIATE_TEST_SUITE_P(Cases, DevicePathTests, ::testing::ValuesIn(kPathCases),
                         simtest::kCaseName);

}  // namespace
