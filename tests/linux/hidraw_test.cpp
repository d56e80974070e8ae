// The Linux side of the platform on sysfs fixture trees: which interfaces the system lists, the
// paths they get, what opens, and the handle operations on device files a test can feed.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hid/hidraw_sysfs.h"
#include "hid/platform.h"
#include "klav.h"
#include "tests/linux/sysfs_tree.h"
#include "tests/linux/usb_layout.h"

namespace {

using namespace platform;

// Builds a small sysfs tree for a test and drives it at two levels: the platform calls themselves
// and the exports that rest on them. A listing yields Windows-style paths whose node name, between
// the last two # signs, leads back to a device file. Open turns such a path into a handle, which
// the test closes again. Where bytes have to move, a FIFO stands in for the device file; other
// tests use a directory, or a file that takes no report ioctl, to make transfers fail.
constexpr char16_t kClass[] = u"#{4d1e55b2-f16f-11cf-88cb-001111000030}";
constexpr std::uint16_t kVendor = 0x7E1A;
constexpr std::uint16_t kProduct = 0x3C52;
constexpr std::size_t kReport = 64;

// The slots start out null, so those the export leaves alone are skipped. The paths are copied
// into strings, and their order is kept for the tests that check it.
std::vector<std::u16string> ListedPaths() {
  const klav_wchar* paths[101] = {};
  GetConnectedHidDevices(paths);
  std::vector<std::u16string> listed;
  for (const klav_wchar* path : paths)
    if (path) listed.emplace_back(path);
  return listed;
}

// The paths of the platform's interface list, fetched as the walk fetches them.
std::vector<std::u16string> SeamPaths(HDEVINFO list) {
  GUID guid{};
  HidD_GetHidGuid(&guid);
  std::vector<std::u16string> paths;
  SP_DEVICE_INTERFACE_DATA interface {};
  interface.cbSize = sizeof interface;
  // The detail of an interface takes two calls: the first has no buffer and must fail while giving
  // the size needed, the second fills a buffer of that size.
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(list, nullptr, &guid, i, &interface); ++i) {
    DWORD required = 0;
    EXPECT_FALSE(
        SetupDiGetDeviceInterfaceDetailW(list, &interface, nullptr, 0, &required, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<std::uint8_t> buffer(required);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    // This is the size of the fixed structure, not of the buffer, which is longer by the path; the
    // Windows call checks it to tell which layout the caller was built for.
    detail->cbSize = kDetailDataSize;
    EXPECT_TRUE(
        SetupDiGetDeviceInterfaceDetailW(list, &interface, detail, required, nullptr, nullptr));
    paths.emplace_back(detail->DevicePath);
  }
  // The loop stops at the first refusal, whatever its cause. This error shows that it ran out of
  // interfaces and did not break off early.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  return paths;
}

// The caller owns the list and gives it back with SetupDiDestroyDeviceInfoList.
HDEVINFO OpenList() {
  GUID guid{};
  HidD_GetHidGuid(&guid);
  return SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
}

// With no flags the handle is for plain reads and writes; the overlapped exports are tested on one
// opened with FILE_FLAG_OVERLAPPED. Failure comes back as INVALID_HANDLE_VALUE, not as null.
HANDLE Open(const std::u16string& path, DWORD flags = 0) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, flags, nullptr);
}

TEST(HidrawEnumeration, SingleInterfacePanelHasNoInterfaceField) {
  fixture::SysfsTree tree;
  tree.AddUsb(0, kVendor, kProduct, 1, 0, 1);
  EXPECT_EQ(ListedPaths(), std::vector<std::u16string>{u"\\\\?\\hid#vid_7e1a&pid_3c52#hidraw0" +
                                                       std::u16string(kClass)});
  // A path with no interface field stands for interface 0, so asking for 0 finds it and asking for
  // 1 does not.
  EXPECT_EQ(IsDeviceConnect_Number(kVendor, kProduct, 0, 0), 1);
  EXPECT_EQ(IsDeviceConnect_Number(kVendor, kProduct, 1, 0), 0);
}

TEST(HidrawEnumeration, CompositeDeviceNamesEachInterfaceInNodeOrder) {
  fixture::SysfsTree tree;
  // Listed by node number, not by name: hidraw10 comes after hidraw2.
  tree.AddUsb(10, 0x0F0F, 0x0A0A, 2, 0, 1);
  // The nodes are added as 10, 2, 1, so neither the order of creation nor a sort by name, which
  // would put hidraw10 ahead of hidraw2, gives the expected list.
  tree.AddUsb(2, kVendor, kProduct, 1, 1, 2);
  tree.AddUsb(1, kVendor, kProduct, 1, 0, 2);
  std::u16string c(kClass);
  EXPECT_EQ(ListedPaths(), (std::vector<std::u16string>{
                               u"\\\\?\\hid#vid_7e1a&pid_3c52&mi_00#hidraw1" + c,
                               u"\\\\?\\hid#vid_7e1a&pid_3c52&mi_01#hidraw2" + c,
                               u"\\\\?\\hid#vid_0f0f&pid_0a0a#hidraw10" + c,
                           }));
  EXPECT_EQ(IsDeviceConnect_Number(kVendor, kProduct, 1, 0), 1);
  EXPECT_EQ(IsDeviceConnect_Number(kVendor, kProduct, 0, 0), 1);
  EXPECT_EQ(IsDeviceConnect(kVendor, kProduct, 1, 0), 1);
  EXPECT_EQ(IsDeviceConnect(kVendor, kProduct, 2, 0), 0);
}

TEST(HidrawEnumeration, NonUsbDeviceTakesItsIdsFromTheKernel) {
  fixture::SysfsTree tree;
  tree.AddOther(0, 0x18, 0x0E0E, 0x0B0B, "touchpad-7");
  EXPECT_EQ(ListedPaths(), std::vector<std::u16string>{u"\\\\?\\hid#vid_0e0e&pid_0b0b#hidraw0" +
                                                       std::u16string(kClass)});
  // Without a USB device above it there is no manufacturer; its unique ID is the serial number.
  HANDLE device = Open(ListedPaths()[0]);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  char16_t text[64] = {};
  EXPECT_EQ(GetManufacturerString(device, text, sizeof text), 0);
  EXPECT_EQ(GetSerialNumberString(device, text, sizeof text), 1);
  EXPECT_EQ(std::u16string(text), u"touchpad-7");
  EXPECT_EQ(CloseHandle(device), 1);
}

// The VM test holds a real usbhid device to the same expectation, so the fixture is the kernel's.
TEST(HidrawFixture, UsbInterfaceFilesAreWhatTheKernelWrites) {
  fixture::SysfsTree tree;
  tree.AddUsb(3, kVendor, kProduct, 1, 1, 2, {"VYR", "LCD panel", "PANEL0001"});
  fixture::UsbFacts wanted =
      fixture::ExpectedUsbFacts({kVendor, kProduct, 0x0112, 1, 2, "VYR", "LCD panel", "PANEL0001"});
  EXPECT_EQ(fixture::DescribeDifferences(
                wanted, fixture::ReadUsbFacts(tree.Root() / "sys/class/hidraw/hidraw3")),
            "");
}

// The kernel's IDs are 32 bits: one whose low half is the panel's keeps all its digits in the
// path, and no family lookup takes it for the panel.
TEST(HidrawEnumeration, AWideIdWhoseLowHalfMatchesIsNotThePanel) {
  fixture::SysfsTree tree;
  tree.AddOther(0, 0x18, 0x10000u | kVendor, 0x10000u | kProduct, "");
  EXPECT_EQ(ListedPaths(), std::vector<std::u16string>{u"\\\\?\\hid#vid_17e1a&pid_13c52#hidraw0" +
                                                       std::u16string(kClass)});
  EXPECT_EQ(IsDeviceConnect_Number(kVendor, kProduct, 0, 0), 0);
}

TEST(HidrawEnumeration, UsbStringsComeFromSysfsAsUtf16) {
  fixture::SysfsTree tree;
  // The bytes C3 B6 become the single unit U+00F6, while the four bytes F0 9F 96 A5 become
  // U+1F5A5, a surrogate pair of two units. FF starts no character and turns into U+FFFD. The
  // serial number is split into two literals because the hex escape would otherwise take the 1 as
  // one more digit.
  tree.AddUsb(0, kVendor, kProduct, 1, 0, 1,
              {"K\xC3\xB6nig \xF0\x9F\x96\xA5", "LCD panel",
               "SN\xFF"
               "1"});
  HANDLE device = Open(ListedPaths()[0]);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  char16_t text[64] = {};
  EXPECT_EQ(GetManufacturerString(device, text, sizeof text), 1);
  EXPECT_EQ(std::u16string(text), u"K\u00F6nig \U0001F5A5");
  EXPECT_EQ(GetProductString(device, text, sizeof text), 1);
  EXPECT_EQ(std::u16string(text), u"LCD panel");
  EXPECT_EQ(GetSerialNumberString(device, text, sizeof text), 1);
  EXPECT_EQ(std::u16string(text), u"SN\uFFFD1");
  // The string and its terminator must fit: "LCD panel" needs 20 bytes.
  EXPECT_EQ(GetProductString(device, text, 19), 0);
  EXPECT_EQ(GetProductString(device, text, 20), 1);
  EXPECT_EQ(CloseHandle(device), 1);
}

// A name the device wrote badly: every byte that starts no character, or one that cannot be,
// becomes one U+FFFD, and the characters around it stay; the largest characters still pass.
TEST(HidrawEnumeration, EachMalformedByteOfAProductNameIsOneReplacementCharacter) {
  struct Case {
    const char* utf8;
    std::u16string expected;
  };
  // Decoding resumes right after a byte that was replaced. In E2 28 A1 the E2 lacks its
  // continuation and is replaced alone, 28 is then read afresh as an opening parenthesis, and A1
  // is left as a stray continuation: three units in all. In the last case U+FFFF fits one unit and
  // U+10FFFF takes a surrogate pair.
  const Case cases[] = {
      {"\x80", u"\uFFFD"},                                          // a lone continuation byte
      {"LCD\xC3", u"LCD\uFFFD"},                                    // cut short at the end
      {"A\xE2\x82", u"A\uFFFD\uFFFD"},                              // three bytes cut to two
      {"\xE2\x28\xA1", u"\uFFFD(\uFFFD"},                           // a broken continuation
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                                // an overlong '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},                      // a surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},            // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // a five-byte form
      {"\xFE\xFF", u"\uFFFD\uFFFD"},
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\U0010FFFF"},  // the largest of each length
  };
  for (const Case& c : cases) {
    fixture::SysfsTree tree;
    tree.AddUsb(0, kVendor, kProduct, 1, 0, 1, {"maker", c.utf8, "serial"});
    HANDLE device = Open(ListedPaths()[0]);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    char16_t text[64] = {};
    EXPECT_EQ(GetProductString(device, text, sizeof text), 1);
    EXPECT_EQ(std::u16string(text), c.expected) << "from " << ::testing::PrintToString(c.utf8);
    EXPECT_EQ(CloseHandle(device), 1);
  }
}

TEST(HidrawEnumeration, NodeThatLeavesAfterTheListingDoesNotOpen) {
  fixture::SysfsTree tree;
  tree.AddUsb(0, kVendor, kProduct, 1, 0, 1);
  tree.AddUsb(1, 0x0F0F, 0x0A0A, 2, 0, 1);
  HDEVINFO list = OpenList();
  ASSERT_NE(list, INVALID_HANDLE_VALUE);
  // The paths are fetched while both nodes exist, so after the removal the first one is stale, as
  // it would be for a host whose device is unplugged between listing and opening.
  std::vector<std::u16string> paths = SeamPaths(list);
  ASSERT_EQ(paths.size(), 2u);
  tree.Remove(0);
  EXPECT_EQ(Open(paths[0]), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE other = Open(paths[1]);
  EXPECT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CloseHandle(other), 1);
  EXPECT_EQ(SetupDiDestroyDeviceInfoList(list), 1);
  // A new listing sees the tree as it is now, and the opening walk, which makes its own, finds no
  // panel either.
  EXPECT_EQ(ListedPaths().size(), 1u);
  EXPECT_EQ(openMyDevice_Read(kVendor, kProduct, 0, 0, 1), nullptr);
}

TEST(HidrawEnumeration, NodeWithoutItsDeviceIsNotListed) {
  fixture::SysfsTree tree;
  tree.AddUsb(0, kVendor, kProduct, 1, 0, 1);
  tree.AddUsb(1, 0x0F0F, 0x0A0A, 2, 0, 1);
  // The device entry is resolved to the real directory first, because remove_all on a symbolic
  // link deletes the link and leaves its target.
  std::filesystem::remove_all(
      std::filesystem::canonical(tree.Root() / "sys/class/hidraw/hidraw0/device"));
  std::vector<std::u16string> listed = ListedPaths();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_NE(listed[0].find(u"#hidraw1#"), std::u16string::npos);
}

TEST(HidrawEnumeration, OnlyAPathThatNamesANodeOpens) {
  fixture::SysfsTree tree;
  tree.AddUsb(0, kVendor, kProduct, 1, 0, 1);
  std::u16string c(kClass);
  // In turn: a node name that climbs out of the folder, a good name with a climbing tail, a name
  // without a number, a prefix other than hid, a bare node name, and a well-formed path whose node
  // is not in the tree.
  for (std::u16string path :
       {u"\\\\?\\hid#vid_7e1a&pid_3c52#../../etc/passwd" + c,
        u"\\\\?\\hid#vid_7e1a&pid_3c52#hidraw0/../../x" + c,
        u"\\\\?\\hid#vid_7e1a&pid_3c52#hidraw" + c, u"\\\\?\\usb#vid_7e1a&pid_3c52#hidraw0" + c,
        std::u16string(u"hidraw0"), u"\\\\?\\hid#vid_7e1a&pid_3c52#hidraw9" + c}) {
    EXPECT_EQ(Open(path), INVALID_HANDLE_VALUE) << std::string(path.begin(), path.end());
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  }
  // Windows paths are read without regard to case.
  HANDLE device = Open(u"\\\\?\\HID#VID_7E1A&PID_3C52#HIDRAW0" + c);
  EXPECT_NE(device, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CloseHandle(device), 1);
}

// A node whose device file is a FIFO: what the handle writes can be read back, and the test
// decides when input arrives.
class HidrawFifo : public ::testing::Test {
 protected:
  // The FIFO has to be in place before a test opens the device. Opening the peer for both reading
  // and writing does not wait for another end on Linux, and O_NONBLOCK lets Drain come back empty
  // instead of hanging.
  void SetUp() override {
    tree_.AddUsb(0, kVendor, kProduct, 1, 0, 1);
    tree_.MakeFifo(0);
    // The test's own end, opened first so that the FIFO never reports a hang-up.
    peer_ = open(tree_.DeviceFile(0).c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(peer_, 0);
  }
  void TearDown() override { close(peer_); }

  std::u16string Path() { return ListedPaths().at(0); }
  void Feed(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(write(peer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // A FIFO is one queue for both directions, so this takes whatever is in it, input fed by the
  // test included. Drain what the device wrote before feeding anything, or the next device read
  // gets the wrong bytes.
  std::vector<std::uint8_t> Drain() {
    std::vector<std::uint8_t> bytes(4096);
    ssize_t n = read(peer_, bytes.data(), bytes.size());
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
  }

  fixture::SysfsTree tree_;
  int peer_ = -1;
};

// Byte 0 is the report ID and stays 1 whatever the fill, so reports with different fills differ
// from the second byte on.
std::vector<std::uint8_t> Report(std::uint8_t fill) {
  std::vector<std::uint8_t> report(kReport, fill);
  report[0] = 1;
  return report;
}

TEST_F(HidrawFifo, PlainReadAndWriteMoveTheBytes) {
  HANDLE device = Open(Path());
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  std::vector<std::uint8_t> out = Report(0x5A);
  EXPECT_EQ(WriteDeviceOutput(device, out.data(), kReport), 1);
  EXPECT_EQ(Drain(), out);
  std::vector<std::uint8_t> in = Report(0xA5), got(kReport);
  Feed(in);
  EXPECT_EQ(ReadDeviceInput(device, got.data(), kReport), 1);
  EXPECT_EQ(got, in);
  EXPECT_EQ(CloseDevice(device), 1);
  // The first close ended the handle, so a second one must be refused and not close something
  // else.
  EXPECT_EQ(CloseDevice(device), 0);
}

TEST_F(HidrawFifo, OverlappedReadTimesOutThenCompletesWhenInputArrives) {
  HANDLE device = Open(Path(), FILE_FLAG_OVERLAPPED);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  std::vector<std::uint8_t> got(kReport);
  auto start = std::chrono::steady_clock::now();
  // Nothing has been fed, so this read runs into its timeout. The lower bound below shows that it
  // did wait; the upper one is wide so that a busy machine does not fail the test.
  EXPECT_EQ(ReadDeviceInput_Overlapped(device, got.data(), kReport), 0);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(100));
  EXPECT_LT(waited, std::chrono::seconds(5));

  std::vector<std::uint8_t> in = Report(0x33);
  // The delay lets the read start on an empty queue, so it completes by waking up and not by
  // finding input ready. It is well inside the 100 milliseconds that the read above had to wait.
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Feed(in);
  });
  EXPECT_EQ(ReadDeviceInput_Overlapped(device, got.data(), kReport), 1);
  sender.join();
  EXPECT_EQ(got, in);

  std::vector<std::uint8_t> out = Report(0x44);
  EXPECT_EQ(WriteDeviceOutput_Overlapped(device, out.data(), kReport), 1);
  EXPECT_EQ(Drain(), out);
  EXPECT_EQ(CloseDevice(device), 1);
}

TEST_F(HidrawFifo, FlushDiscardsQueuedInput) {
  HANDLE device = Open(Path(), FILE_FLAG_OVERLAPPED);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  for (std::uint8_t fill : {1, 2, 3}) Feed(Report(fill));
  EXPECT_EQ(HidD_FlushQueue(device), 1);
  std::vector<std::uint8_t> got(kReport);
  // The timeout shows that the flush removed all three reports; had one stayed, this read would
  // have succeeded.
  EXPECT_EQ(ReadDeviceInput_Overlapped(device, got.data(), kReport), 0);
  EXPECT_EQ(CloseDevice(device), 1);
}

TEST_F(HidrawFifo, PendingTransferIsCancelledAndAccessIsChecked) {
  HANDLE device = Open(Path(), FILE_FLAG_OVERLAPPED);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  // A manual-reset event that starts unsignalled, so it stays signalled after completion until
  // something resets it.
  HANDLE event = CreateEventW(nullptr, 1, 0, nullptr);
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  std::vector<std::uint8_t> got(kReport);
  // Zero with ERROR_IO_PENDING means the read has started, not failed. From here until the
  // cancelled read is collected, the buffer and the overlapped record belong to it and must stay
  // alive.
  EXPECT_EQ(ReadFile(device, got.data(), kReport, nullptr, &overlapped), 0);
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  // Starts at 7 so that the zero expected after the cancel has to be written by the call.
  DWORD moved = 7;
  EXPECT_EQ(GetOverlappedResult(device, &overlapped, &moved, 0), 0);
  EXPECT_EQ(CancelIo(device), 1);
  // Asked to wait this time, which returns because the cancel has finished the read; the result is
  // a failure with its own error code, not a short read.
  EXPECT_EQ(GetOverlappedResult(device, &overlapped, &moved, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
  EXPECT_EQ(moved, 0u);
  // Input that arrives after the cancel stays for the next read.
  Feed(Report(9));
  EXPECT_EQ(ReadDeviceInput_Overlapped(device, got.data(), kReport), 1);
  EXPECT_EQ(got, Report(9));
  // A read without an overlapped record is refused on an overlapped handle.
  EXPECT_EQ(ReadDeviceInput(device, got.data(), kReport), 0);
  EXPECT_EQ(CloseHandle(event), 1);
  EXPECT_EQ(CloseDevice(device), 1);

  HANDLE writeOnly =
      CreateFileW(Path().c_str(), GENERIC_WRITE, 3, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writeOnly, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadDeviceInput(writeOnly, got.data(), kReport), 0);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(CloseDevice(writeOnly), 1);
}

// The fixture's device file takes no report ioctl: a report the access allows reaches the node
// and fails there; one it does not allow is refused before.
TEST(HidrawReports, EachReportNeedsTheAccessOfItsDirection) {
  fixture::SysfsTree tree;
  tree.AddUsb(0, kVendor, kProduct, 1, 0, 1);
  // The two errors tell how far a report got: ERROR_ACCESS_DENIED means the handle's access
  // stopped it, ERROR_GEN_FAILURE that it passed that check and failed at the node.
  struct Case {
    const char* name;
    DWORD access;
    DWORD inputError;
    DWORD outputError;
  };
  // Write-only is how openMyDevice opens.
  const Case cases[] = {
      {"read only", GENERIC_READ, ERROR_GEN_FAILURE, ERROR_ACCESS_DENIED},
      {"write only", GENERIC_WRITE, ERROR_ACCESS_DENIED, ERROR_GEN_FAILURE},
      {"read and write", GENERIC_READ | GENERIC_WRITE, ERROR_GEN_FAILURE, ERROR_GEN_FAILURE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE device =
        CreateFileW(ListedPaths().at(0).c_str(), c.access, 3, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    std::vector<std::uint8_t> report = Report(0x11);
    EXPECT_EQ(GetInputReport(device, report.data(), kReport), 0);
    EXPECT_EQ(GetLastError(), c.inputError);
    EXPECT_EQ(SetOutputReport(device, report.data(), kReport), 0);
    EXPECT_EQ(GetLastError(), c.outputError);
    // Features ask for neither.
    EXPECT_EQ(GetFeature(device, report.data(), kReport), 0);
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_EQ(CloseHandle(device), 1);
  }
}

TEST(HidrawTransfer, OverlappedReadThatFailsAtOnceIsNoSuccess) {
  fixture::SysfsTree tree;
  tree.AddUsb(0, kVendor, kProduct, 1, 0, 1);
  // A device file that opens for reading and fails every read.
  std::filesystem::remove(tree.DeviceFile(0));
  // A directory can be opened for reading on Linux, but reading from it fails at once. That is why
  // the handle below asks for GENERIC_READ alone: opening a directory for writing would fail
  // already.
  std::filesystem::create_directory(tree.DeviceFile(0));
  HANDLE device = CreateFileW(ListedPaths().at(0).c_str(), GENERIC_READ, 3, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  std::vector<std::uint8_t> got(kReport);
  EXPECT_EQ(ReadDeviceInput_Overlapped(device, got.data(), kReport), 0);
  EXPECT_EQ(CloseDevice(device), 1);
}

}  // namespace

// libklav.so's path reads: a regular file reads whole, through a link too; a device, a FIFO with
// no writer (whose open must not wait) and a directory answer null with the size untouched.
TEST(HidrawPathReads, OnlyARegularFileIsRead) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "klav-hidraw-path-reads";
  // The folder's name is fixed, so leftovers of an interrupted run are cleared first; an existing
  // link or FIFO would make its creation fail.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "folder");
  std::ofstream(dir / "file.png", std::ios::binary) << "bytes";
  std::filesystem::create_symlink(dir / "file.png", dir / "link.png");
  ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);

  constexpr std::uint32_t kUntouched = 0xA5A5A5A5;
  for (const char* readable : {"file.png", "link.png"}) {
    std::uint32_t size = kUntouched;
    std::uint8_t* buffer = GetFileBuffer((dir / readable).string(), &size);
    ASSERT_NE(buffer, nullptr) << readable;
    EXPECT_EQ(std::string(buffer, buffer + size), "bytes") << readable;
    // The buffer belongs to the caller and is released with delete[].
    delete[] buffer;
  }
  // The two devices have no end, so a reader that went on until the end of the file would not
  // return.
  for (std::string unreadable : {std::string("/dev/zero"), std::string("/dev/urandom"),
                                 (dir / "fifo.png").string(), (dir / "folder").string()}) {
    std::uint32_t size = kUntouched;
    std::uint8_t* buffer = GetFileBuffer(unreadable, &size);
    EXPECT_EQ(buffer, nullptr) << unreadable;
    EXPECT_EQ(size, kUntouched) << unreadable;
    // Does nothing for the null expected here; it frees the buffer if the expectation above
    // failed.
    delete[] buffer;
    EXPECT_EQ(UpdateFile(unreadable, "M7-S0-O-R0.png"), 0) << unreadable;
  }
  std::filesystem::remove_all(dir);
}
