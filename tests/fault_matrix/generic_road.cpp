// The generic road: every opening, the attributes, reports and strings, plain and overlapped
// reads and writes, and the closes, on a device that sits behind another one on the bus.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "klav.h"
#include "tests/fault_matrix/road.h"

namespace matrix {
namespace {

using platform::HANDLE;
using sim::Op;

constexpr std::uint16_t kVendor = 0x1234;
constexpr std::uint16_t kProduct = 0x5678;
// The literal reports in Drive hold exactly this many bytes, a leading report ID and eight of
// payload. The length is passed beside a bare pointer, so a longer value here needs longer
// literals too.
constexpr std::uint32_t kReportLength = 9;
// Counted in bytes, not characters: 128 bytes make a buffer of 64 UTF-16 units in Text.
constexpr std::uint32_t kStringBytes = 128;
constexpr std::uint32_t kReadWrite = platform::GENERIC_READ | platform::GENERIC_WRITE;
constexpr std::uint32_t kShareReadWrite = 3;
constexpr std::uint32_t kOverlappedFlags =
    platform::FILE_FLAG_OVERLAPPED | platform::FILE_ATTRIBUTE_NORMAL;

using Report = std::vector<std::uint8_t>;

class GenericRoad : public Road {
 public:
  std::string_view Name() const override { return "generic road"; }

  // A device with other IDs is attached first, so the one under test is not the first on the bus.
  // An opening that took the first device it met would give a path other than the one at index_,
  // and Open would judge it unsound.
  void Attach() override {
    sim::AttachHid(0x1111, 0x2222);
    index_ = sim::AttachHid(kVendor, kProduct);
    device_ = std::dynamic_pointer_cast<sim::HidDevice>(sim::InterfaceAt(index_).device);
  }

  // Nothing returns early: when an opening fails, its null handle still goes into the later calls,
  // and their answers are judged like the others. The steps share the four handles, so the closes
  // must stay last.
  void Drive(Run& run) override {
    HANDLE write =
        Open(run, "openMyDevice", [] { return openMyDevice(kVendor, kProduct, 0, 0, 1); });
    HANDLE plain = Open(run, "openMyDevice_Read",
                        [] { return openMyDevice_Read(kVendor, kProduct, 0, 0, 1); });
    HANDLE overlapped = Open(run, "openMyDevice_Overlapped",
                             [] { return openMyDevice_Overlapped(kVendor, kProduct, 0, 0, 1); });
    HANDLE chosen = Open(run, "openMyDevice_Overlapped_Test", [] {
      return openMyDevice_Overlapped_Test(kVendor, kProduct, 0, 0, 1, kReadWrite, kShareReadWrite,
                                          platform::OPEN_EXISTING, kOverlappedFlags);
    });

    const sim::Interface& interface = sim::InterfaceAt(index_);
    // These start at zero, so a success that filled nothing in cannot match the vendor and product
    // IDs.
    std::uint16_t vendorId = 0, productId = 0, version = 0;
    int attributes = GetAttributes(plain, &vendorId, &productId, &version);
    run.Judge("GetAttributes", attributes, attributes != 0,
              vendorId == interface.vendorId && productId == interface.productId &&
                  version == interface.version);

    Report feature = {0x03, 1, 2, 3, 4, 5, 6, 7, 8};
    Thin(run, "SetFeature", Op::SetFeature, feature,
         [&](Report& r) { return SetFeature(plain, r.data(), kReportLength); });
    // The 0xEE filler makes bytes the call never wrote differ from what the log says was
    // delivered.
    Report readBack(kReportLength, 0xEE);
    Thin(run, "GetFeature", Op::GetFeature, readBack,
         [&](Report& r) { return GetFeature(plain, r.data(), kReportLength); });
    Report output = {0x00, 9, 8, 7, 6, 5, 4, 3, 2};
    Thin(run, "SetOutputReport", Op::SetOutputReport, output,
         [&](Report& r) { return SetOutputReport(plain, r.data(), kReportLength); });
    Report input(kReportLength, 0xEE);
    // The platform takes the wanted report's ID from the first byte, so it is set to zero before
    // the call while the rest keeps the filler.
    input[0] = 0;
    Thin(run, "GetInputReport", Op::GetInputReport, input,
         [&](Report& r) { return GetInputReport(plain, r.data(), kReportLength); });

    Text(run, "GetManufacturerString", device_->Manufacturer(),
         [&](void* b) { return GetManufacturerString(plain, b, kStringBytes); });
    Text(run, "GetProductString", device_->Product(),
         [&](void* b) { return GetProductString(plain, b, kStringBytes); });
    Text(run, "GetSerialNumberString", device_->SerialNumber(),
         [&](void* b) { return GetSerialNumberString(plain, b, kStringBytes); });

    Thin(run, "WriteDeviceOutput", Op::WriteFile, output,
         [&](Report& r) { return WriteDeviceOutput(write, r.data(), kReportLength); });
    Read(run, "ReadDeviceInput",
         [&](Report& r) { return ReadDeviceInput(plain, r.data(), kReportLength); });
    Thin(run, "WriteDeviceOutput_Overlapped", Op::WriteFile, output, [&](Report& r) {
      return WriteDeviceOutput_Overlapped(overlapped, r.data(), kReportLength);
    });
    Read(run, "ReadDeviceInput_Overlapped", [&](Report& r) {
      return ReadDeviceInput_Overlapped(overlapped, r.data(), kReportLength);
    });
    // The second overlapped read goes through the handle opened with explicit access, sharing and
    // flags, which shows that this handle can carry a read as well.
    Read(run, "ReadDeviceInput_Overlapped",
         [&](Report& r) { return ReadDeviceInput_Overlapped(chosen, r.data(), kReportLength); });

    for (HANDLE handle : {write, plain, overlapped, chosen}) {
      int closed = CloseDevice(handle);
      std::vector<HANDLE> open = sim::OpenFiles();
      // The open files are fetched after the close, so success counts only if the handle is really
      // gone from the bus. A null handle never satisfies the check, even though it is not in the
      // list either.
      run.Judge("CloseDevice", closed, closed != 0,
                handle && std::find(open.begin(), open.end(), handle) == open.end());
    }
  }

 private:
  template <typename Opening>
  HANDLE Open(Run& run, const char* name, Opening opening) {
    // Only calls logged from here on are searched, so an earlier opening that returned the same
    // handle value is not taken for this one.
    std::size_t from = sim::Log().size();
    HANDLE handle = opening();
    // Points into the log itself, so no further platform call may be made before it is judged.
    // Without a break in the loop, the last matching CreateFile wins.
    const sim::Call* opened = nullptr;
    for (std::size_t i = from; i < sim::Log().size(); ++i)
      if (sim::Log()[i].op == Op::CreateFile &&
          reinterpret_cast<HANDLE>(sim::Log()[i].result) == handle)
        opened = &sim::Log()[i];
    run.Judge(name, handle != nullptr, handle != nullptr,
              opened && opened->path == sim::InterfaceAt(index_).path && OpenOn(index_));
    return handle;
  }

  // A wrapper over one platform call: its success stands on that call's, and what it read is
  // what the call delivered.
  template <typename Call>
  void Thin(Run& run, const char* name, Op op, Report& report, Call call) {
    // The mark keeps an earlier call of the same kind out of the search: the overlapped write
    // sends the same bytes as the plain write before it and must have a WriteFile of its own.
    std::size_t from = sim::Log().size();
    int answer = call(report);
    const sim::Call* made = LastCall(op, from);
    run.Judge(name, answer, answer != 0,
              made && made->result == 1 &&
                  (made->data.empty() || made->data == Report(report.begin(), report.end())));
  }

  // The comparison reads up to the first zero unit, so the zeroed buffer holds at most 63 units
  // and the terminator.
  template <typename Call>
  void Text(Run& run, const char* name, const std::u16string& expected, Call call) {
    char16_t buffer[kStringBytes / sizeof(char16_t)] = {};
    int answer = call(buffer);
    run.Judge(name, answer, answer != 0, std::u16string(buffer) == expected);
  }

  // A read of the report the device has just sent; nothing older is left queued.
  template <typename Call>
  void Read(Run& run, const char* name, Call call) {
    // The last byte differs from one read to the next, so a stale report cannot pass for the new
    // one. The clean run reads 1, 2 and 3; a faulted run in its own process goes on with 4, 5 and
    // 6, and the run after it with 7, 8 and 9.
    Report sent = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, ++serial_};
    // A read that failed may have left its report queued, and the next read would then receive
    // that one first.
    device_->FlushInput();
    device_->QueueInput(sent);
    Report buffer(kReportLength, 0xEE);
    int answer = call(buffer);
    run.Judge(name, answer, answer != 0, buffer == sent);
  }

  std::size_t index_ = 0;
  std::shared_ptr<sim::HidDevice> device_;
  std::uint8_t serial_ = 0;
};

}  // namespace

std::unique_ptr<Road> MakeGenericRoad() {
  return std::make_unique<GenericRoad>();
}

}  // namespace matrix
