// Runs inside the virtual machine, against the kernel's own HID stack: first the panel as a real
// USB device (the USB group), then a panel and a plain HID device made over /dev/uhid, driven
// through libklav.so by the plain exports, the object exports and klavctl. The panel checks every
// frame it is sent; the stored files are compared byte for byte. Ends with the line "N passed, M
// failed".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "klav.h"
#include "panel/wire.h"
#include "sim/panel.h"
#include "tests/vm/uhid_device.h"
#include "tests/vm/usb_road.h"
#include "tests/vm/vm_kit.h"

using vm::Check;
using vm::Commands;
using vm::ElapsedMs;
using vm::EndsWithUpload;
using vm::Eventually;
using vm::Klavctl;
using vm::kPanelDescriptor;
using vm::kPanelProduct;
using vm::kPanelVendor;
using vm::kPictureSize;
using vm::Panel;
using vm::PanelBecomes;
using vm::Pattern;
using vm::ResetPanel;
using vm::Stores;
using vm::WideString;

namespace {

// The IDs differ from the panel's, so the count of 1 in ObjectRoad also shows that KLAV_InitDevice
// leaves this device out.
constexpr std::uint16_t kOtherVendor = 0x0F0F;
constexpr std::uint16_t kOtherProduct = 0x0A0A;
// The report ID byte and the 15 data bytes of feature report 3.
constexpr std::size_t kFeatureSize = 16;
constexpr std::uint8_t kFeatureId = 3;

// Report 1 of 63 bytes in and out, feature report 3 of 15 bytes.
const std::vector<std::uint8_t> kOtherDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x02, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,
    0x75, 0x08, 0x85, 0x01, 0x95, 0x3F, 0x09, 0x01, 0x81, 0x02, 0x09, 0x01,
    0x91, 0x02, 0x85, 0x03, 0x95, 0x0F, 0x09, 0x01, 0xB1, 0x02, 0xC0,
};

// Runs the exports that work on any HID device against the plain one: first the lookup, then a
// blocking handle, then an overlapped one. If an open fails the rest is skipped, as every later
// call needs the handle.
void GenericExports(vm::UhidDevice& other) {
  Check(IsDeviceConnect(kOtherVendor, kOtherProduct, 0, 0) == 1, "IsDeviceConnect finds it");
  Check(IsDeviceConnect_Number(kOtherVendor, kOtherProduct, 0, 0) == 1,
        "IsDeviceConnect_Number counts it once");
  Check(IsVRFound() == 0, "no headset");

  const klav_wchar* paths[101] = {};
  GetConnectedHidDevices(paths);
  int listed = 0;
  for (const klav_wchar* path : paths)
    if (path) {
      std::u16string text(path);
      ++listed;
      // The list holds the panel as well as this device, so only the layout they share is tested:
      // the prefix before the vendor ID, and "#hidraw" somewhere after it.
      Check(text.rfind(u"\\\\?\\hid#vid_", 0) == 0 && text.find(u"#hidraw") != std::u16string::npos,
            "device path in the platform's layout");
    }
  // The panel and the other device. The USB gadget must have left the list by now, or its two
  // interfaces would be counted as well.
  Check(listed == 2, "two HID interfaces listed: " + std::to_string(listed));

  void* device = openMyDevice_Read(kOtherVendor, kOtherProduct, 0, 0, 1);
  Check(device != nullptr, "openMyDevice_Read opens the other device");
  if (!device) return;
  std::uint16_t vendor = 0, product = 0, version = 0xFFFF;
  // The version is fetched but not compared, since the identity given to uhid in main names none.
  Check(GetAttributes(device, &vendor, &product, &version) == 1 && vendor == kOtherVendor &&
            product == kOtherProduct,
        "GetAttributes reports its IDs");

  std::vector<std::uint8_t> feature = Pattern(kFeatureSize, 7);
  // The report ID takes the place of the first pattern byte, leaving 15 bytes that show whether
  // the data survives the round trip.
  feature[0] = kFeatureId;
  Check(SetFeature(device, feature.data(), kFeatureSize) == 1, "SetFeature");
  std::vector<std::uint8_t> back(kFeatureSize, 0);
  // The ID has to be in the buffer before the call, because it says which feature report to fetch.
  back[0] = kFeatureId;
  Check(GetFeature(device, back.data(), kFeatureSize) == 1 && back == feature,
        "GetFeature answers what SetFeature stored");

  std::vector<std::uint8_t> output = Pattern(panel::kReportSize, 11);
  output[0] = 1;
  other.ClearOutputs();
  Check(SetOutputReport(device, output.data(), panel::kReportSize) == 1, "SetOutputReport");
  Check(WriteDeviceOutput(device, output.data(), panel::kReportSize) == 1, "WriteDeviceOutput");
  // Waits until two reports are in, then compares the whole list, so a surplus report that has
  // arrived fails the check too. Report 1 is a numbered report, so its ID stays in front, unlike
  // on the USB keyboard.
  Check(Eventually([&] { return other.Outputs().size() >= 2; }) &&
            other.Outputs() == std::vector<std::vector<std::uint8_t>>{output, output},
        "both outputs reach the device byte for byte");

  // The 0xEE fill separates a device that answered zeros from a call that wrote nothing. Byte 0
  // asks for report 1 and must still be 1 afterwards.
  std::vector<std::uint8_t> input(panel::kReportSize, 0xEE);
  input[0] = 1;
  Check(GetInputReport(device, input.data(), panel::kReportSize) == 1 && input[0] == 1 &&
            std::all_of(input.begin() + 1, input.end(), [](std::uint8_t b) { return b == 0; }),
        "GetInputReport fetches the device's report");

  std::vector<std::uint8_t> sent = Pattern(panel::kReportSize, 13);
  sent[0] = 1;
  // The handle is already open, so the kernel queues the report for it and the read below finds it
  // waiting.
  other.SendInput(sent);
  std::vector<std::uint8_t> read(panel::kReportSize, 0);
  Check(ReadDeviceInput(device, read.data(), panel::kReportSize) == 1 && read == sent,
        "ReadDeviceInput reads the report the device sent");

  int ok = 0;
  Check(WideString(GetProductString, device, ok) == u"Test HID device" && ok == 1,
        "GetProductString: the device's name");
  Check(WideString(GetSerialNumberString, device, ok) == u"GEN0042" && ok == 1,
        "GetSerialNumberString: the device's unique ID");
  // The text is ignored and only the result counts: a uhid device has no USB manufacturer string
  // to report.
  WideString(GetManufacturerString, device, ok);
  Check(ok == 0, "GetManufacturerString fails for a device that is not on USB");
  Check(CloseDevice(device) == 1, "CloseDevice");
  // Passes the pointer that was just closed. The export has to recognise it as no longer open and
  // answer 0.
  Check(CloseDevice(device) == 0, "CloseDevice again fails");

  void* overlapped = openMyDevice_Overlapped(kOtherVendor, kOtherProduct, 0, 0, 1);
  Check(overlapped != nullptr, "openMyDevice_Overlapped");
  if (!overlapped) return;
  auto start = std::chrono::steady_clock::now();
  Check(ReadDeviceInput_Overlapped(overlapped, read.data(), panel::kReportSize) == 0,
        "an overlapped read of a silent device fails");
  // The lower bound proves that the read waited for a report instead of returning at once. The
  // upper one is wide, so that a slow virtual machine does not fail it.
  std::uint32_t waited = ElapsedMs(start);
  Check(waited >= 100 && waited < 5000, "it waits 100 ms: " + std::to_string(waited));

  std::vector<std::uint8_t> late = Pattern(panel::kReportSize, 17);
  late[0] = 1;
  // Sends 20 ms into the read's 100 ms wait, so the report comes while the read is pending and not
  // before it.
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    other.SendInput(late);
  });
  // The buffer still holds the report read earlier. Clearing it makes sure that a match with the
  // late report comes from this read.
  std::fill(read.begin(), read.end(), 0);
  int got = ReadDeviceInput_Overlapped(overlapped, read.data(), panel::kReportSize);
  // Joined before the results are checked: the thread uses local variables, and destroying a
  // std::thread that is still joinable ends the program.
  sender.join();
  Check(got == 1 && read == late, "an overlapped read completes when the report arrives");
  // The outputs of the first handle would otherwise still be in the list, which must hold exactly
  // one report.
  other.ClearOutputs();
  Check(WriteDeviceOutput_Overlapped(overlapped, output.data(), panel::kReportSize) == 1,
        "an overlapped write completes");
  Check(Eventually([&] { return !other.Outputs().empty(); }) &&
            other.Outputs() == std::vector<std::vector<std::uint8_t>>{output},
        "the overlapped write reaches the device");
  Check(CloseDevice(overlapped) == 1, "CloseDevice of the overlapped handle");
}

// Takes the panel through the plain exports from open to close. After each change it asks the
// simulated panel as well as the export, because a return of 1 does not show what the panel did
// with the frame.
void PlainRoad(vm::UhidDevice& panel, const std::vector<std::uint8_t>& picture) {
  ResetPanel(panel);
  Check(InitDevice_K915() == 1, "InitDevice_K915 opens the panel");
  Check(CheckHandle() == 1, "CheckHandle");
  // Direction and sync mode start at 9, a value the reply does not hold, so the zeros must have
  // come from the panel.
  std::uint32_t info = 0, word1 = 0, direction = 9, word3 = 0, sync = 9;
  Check(GetDeviceInfo(&info, &word1, &direction, &word3, &sync) == 1 && info == 24 &&
            direction == 0 && sync == 0,
        "GetDeviceInfo reads the panel's reply");
  Check(SwitchMode_Dynamic() == 1, "SwitchMode_Dynamic");
  Check(PanelBecomes(
            panel, [](sim::PanelDevice& p) { return p.displayMode == sim::DisplayMode::Dynamic; }),
        "the panel is in dynamic mode");
  Check(UploadImage_Dynamic(picture.data(), kPictureSize, 0) == 1, "UploadImage_Dynamic at 0");
  // Has to follow the upload directly: the check looks at the last frames, and the SetLcmDir
  // command further on would come behind them.
  Check(Eventually([&] { return EndsWithUpload(Commands(panel), kPictureSize); }),
        "header, start, data reports, end");
  Check(Stores(panel, "M7-S0-O-R0.png", picture), "the picture is stored byte for byte");
  Check(SetLcmDir(90) == 1, "SetLcmDir 90");
  Check(PanelBecomes(panel, [](sim::PanelDevice& p) { return p.direction == 90; }),
        "the panel turned to 90 degrees");
  // The same picture goes to another name, R1 instead of R0, so the file from the first upload
  // cannot satisfy the check.
  Check(UploadImage_Dynamic(picture.data(), kPictureSize, 90) == 1, "UploadImage_Dynamic at 90");
  Check(Stores(panel, "M7-S0-O-R1.png", picture), "the picture for 90 degrees is stored");
  Check(SwitchMode_Image(3) == 1, "SwitchMode_Image 3");
  Check(PanelBecomes(panel,
                     [](sim::PanelDevice& p) {
                       // ResetPanel had already put the panel in image mode, but
                       // SwitchMode_Dynamic changed that since. Both the mode and the position are
                       // therefore results of this call.
                       return p.displayMode == sim::DisplayMode::Image && p.imagePosition == 3;
                     }),
        "the panel shows picture 3");
  Check(CloseDevice_K915() == 1, "CloseDevice_K915");
  Check(CheckHandle() == 0, "no panel open after the close");
  Check(panel.Refused() == 0, "the panel took every frame");
}

// Goes through the object exports, which address the panel by index 0 and answer with a status
// such as Success or WrongMode. The order matters: an upload is tried before dynamic mode and must
// be refused, then the same call must succeed after the switch.
void ObjectRoad(vm::UhidDevice& panel, const std::vector<std::uint8_t>& picture) {
  ResetPanel(panel);
  std::uint32_t count = 0;
  Check(KLAV_InitDevice(&count) == Success && count == 1, "KLAV_InitDevice registers the panel");
  PanelDeviceInfo info{};
  // The product name expected here is the identified model's, not the name that panelIdentity
  // gives to the uhid device.
  Check(KLAV_GetDeviceInfo(&info, 0) == Success && info.vendorId == kPanelVendor &&
            info.productId == kPanelProduct && info.infoWord == 24 &&
            std::string(info.productName) == "QOR SOLVANTERA K915",
        "KLAV_GetDeviceInfo: the identified model");
  Check(KLAV_UploadImage_Dynamic(picture.data(), kPictureSize, 0) == WrongMode,
        "an upload before dynamic mode is WrongMode");
  Check(KLAV_SwitchMode_Dynamic(0) == Success, "KLAV_SwitchMode_Dynamic");
  // Starts at -1, and ResetPanel left the panel at 0, so the 2 shows what the switch to dynamic
  // mode set.
  std::int32_t sync = -1;
  Check(KLAV_GetSyncMode(&sync, 0) == Success && sync == 2, "sync mode 2");
  Check(KLAV_SetDirection(270, 0) == Success, "KLAV_SetDirection 270");
  ScreenInfo screen{};
  Check(KLAV_GetScreenInfo(&screen, 0) == Success && screen.direction == 270,
        "KLAV_GetScreenInfo reads the direction back");
  // The last argument is the device index, as in the calls around it, and not an angle as in
  // UploadImage_Dynamic. The direction set above decides the name: 270 degrees gives the R1 file,
  // as 90 does in PlainRoad.
  Check(KLAV_UploadImage_Dynamic(picture.data(), kPictureSize, 0) == Success,
        "KLAV_UploadImage_Dynamic");
  Check(Stores(panel, "M7-S0-O-R1.png", picture), "the picture for 270 degrees is stored");
  Check(KLAV_CloseDevice() == Success, "KLAV_CloseDevice");
  // Polled, because the commands sent by the close can reach the panel after KLAV_CloseDevice has
  // returned.
  Check(PanelBecomes(panel,
                     [](sim::PanelDevice& p) {
                       return p.displayMode == sim::DisplayMode::Image && p.syncMode == 0;
                     }),
        "the close leaves picture mode and sync mode 0");
  Check(panel.Refused() == 0, "the panel took every frame");
}

// Every Klavctl call is a process of its own, so what one command sets has to last in the panel
// for the next: dynamic mode first, then the direction, then an upload that depends on both.
void KlavctlRoad(vm::UhidDevice& panel, const std::string& klavctl,
                 const std::vector<std::uint8_t>& picture) {
  ResetPanel(panel);
  const char* file = "/tmp/picture.png";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // klavctl opens it.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(picture.data()), kPictureSize);
  std::string out;
  // The model has to open the output and the IDs have to start a line of their own, so changing
  // klavctl's column widths breaks this check.
  Check(Klavctl(klavctl, "info", out) == 0 && out.rfind("model         K915\n", 0) == 0 &&
            out.find("\nids           7E1A:3C52\n") != std::string::npos,
        "klavctl info: " + out);
  Check(Klavctl(klavctl, "dynamic", out) == 0, "klavctl dynamic: " + out);
  Check(PanelBecomes(panel,
                     [](sim::PanelDevice& p) {
                       return p.displayMode == sim::DisplayMode::Dynamic && p.syncMode == 2;
                     }),
        "klavctl dynamic reached the panel");
  Check(Klavctl(klavctl, "direction 90", out) == 0, "klavctl direction 90: " + out);
  Check(PanelBecomes(panel, [](sim::PanelDevice& p) { return p.direction == 90; }),
        "klavctl direction reached the panel");
  // The file holds pattern bytes and no real PNG. With --raw they must reach the panel unchanged,
  // which the next check compares.
  Check(Klavctl(klavctl, std::string("upload --raw ") + file, out) == 0, "klavctl upload: " + out);
  Check(Stores(panel, "M7-S0-O-R1.png", picture), "klavctl upload stored the picture");
  // The refusal count below also covers this command: the panel must not have been sent a frame
  // that it rejects.
  Check(Klavctl(klavctl, "direction 45", out) != 0, "klavctl refuses 45 degrees: " + out);
  Check(panel.Refused() == 0, "the panel took every frame");
}

// A device unplugged while an overlapped read waits for it: the read completes, failed, and the
// export answers 0, never a report it did not get.
void UnpluggedDuringARead() {
  // The vendor is the other device's, so the product ID alone makes the open find this one.
  constexpr std::uint16_t kLeavingProduct = 0x0C0C;
  // Held by pointer so that the thread below can destroy it at a chosen moment.
  auto leaving = std::make_unique<vm::UhidDevice>(
      vm::UhidIdentity{"Leaving HID device", "GEN0043", kOtherVendor, kLeavingProduct,
                       kOtherDescriptor, panel::kReportSize, kFeatureSize},
      std::make_shared<sim::HidDevice>());
  Check(leaving->Valid() && !leaving->WaitForNode().empty(), "a third device made over /dev/uhid");
  void* device = openMyDevice_Overlapped(kOtherVendor, kLeavingProduct, 0, 0, 1);
  Check(device != nullptr, "openMyDevice_Overlapped opens it");
  if (!device) return;
  // The read waits 100 ms, so removing the device after 20 ms falls inside it. Until the join the
  // pointer belongs to this thread and may not be used outside it.
  std::thread unplug([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    leaving.reset();
  });
  std::vector<std::uint8_t> read(panel::kReportSize, 0xAA);
  int got = ReadDeviceInput_Overlapped(device, read.data(), panel::kReportSize);
  unplug.join();
  Check(got == 0, "an overlapped read pending when the device left answers 0");
  // This read starts with the device already gone, where the one above had begun while it was
  // there.
  Check(ReadDeviceInput_Overlapped(device, read.data(), panel::kReportSize) == 0,
        "a read after the device left answers 0");
  // The handle outlives the device and still has to be given back.
  CloseDevice(device);
}

// klavctl show through libklav.so: frames of a dashboard that changes at each frame, with the
// panel's uhid device destroyed and made again in the middle. show finds the new device and
// stores the next frames on it.
void ShowRoad(std::unique_ptr<vm::UhidDevice>& panel, const vm::UhidIdentity& identity,
              const std::shared_ptr<sim::PanelDevice>& device, const std::string& klavctl) {
  ResetPanel(*panel);
  // Captures the holder by reference, so after the remake it asks the new device. It must not be
  // called while the holder is empty.
  auto stored = [&] { return Panel(*panel, [](sim::PanelDevice& p) { return p.storedFiles; }); };
  // ResetPanel does not clear this counter, so progress is measured from its present value.
  const std::uint32_t before = stored();
  // Uptime with two decimals gives a new text at each frame. At 0.5 seconds a frame, 24 frames
  // take about 12 seconds, long enough to go on after the 1.5 second gap below.
  std::ofstream("/tmp/show.toml") << "interval = 0.5\n[[page]]\nwidget = [ { type = \"text\", "
                                     "text = \"{uptime:.2f}\", size = 40 } ]\n";
  std::string out;
  int status = -1;
  // status and out belong to this thread until the join and may be read only after it.
  std::thread show([&] { status = Klavctl(klavctl, "show /tmp/show.toml --frames 24", out); });
  // Waits up to 30 seconds where Eventually gives 2, because each frame takes half a second and
  // klavctl must also find the device again. The condition is asked once more at the deadline.
  auto waitFor = [](auto condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return condition();
  };
  Check(waitFor([&] { return stored() >= before + 2; }), "klavctl show stores its frames");
  panel.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // Read straight from the simulated panel, as the holder is empty here and stored() would go
  // through a null pointer.
  const std::uint32_t during = device->storedFiles;
  // The same simulated panel goes behind the new node, so its counter carries on and a value above
  // `during` means a frame stored after the return.
  panel = std::make_unique<vm::UhidDevice>(identity, device);
  Check(panel->Valid() && !panel->WaitForNode().empty(), "the panel's uhid device is made again");
  Check(waitFor([&] { return stored() > during; }),
        "klavctl show finds the panel again and stores the next frames");
  show.join();
  Check(status == 0, "klavctl show ends after its frames: " + out);
  // The first and last "panel found" must be at different places, which means it was printed at
  // least twice: at the start and again after the loss.
  Check(out.find("panel lost") != std::string::npos &&
            out.find("panel found") != out.rfind("panel found"),
        "klavctl show says the panel was lost and found again: " + out);
}

}  // namespace

// Takes the path of klavctl as an optional argument, with a search through PATH as the default.
// The exit status is 0 only when no check has failed.
int main(int argc, char** argv) {
  std::string klavctl = argc > 1 ? argv[1] : "klavctl";
  // The USB group first, while no panel made over uhid stands beside the USB one.
  vm::UsbRoad(klavctl);
  // Created apart from the uhid devices and shared with them, so the panel's state outlives the
  // device that ShowRoad destroys.
  auto panelDevice = std::make_shared<sim::PanelDevice>();
  auto otherDevice = std::make_shared<sim::HidDevice>();
  const vm::UhidIdentity panelIdentity{"VYR LCD panel",   "PANEL0001",      kPanelVendor,
                                       kPanelProduct,     kPanelDescriptor, panel::kReportSize,
                                       panel::kReportSize};
  // Held by pointer, so that the show road can destroy the device and make it again.
  auto panelHolder = std::make_unique<vm::UhidDevice>(panelIdentity, panelDevice);
  // Valid only until ShowRoad replaces the object behind panelHolder, so the groups that use this
  // reference have to run before it.
  vm::UhidDevice& panel = *panelHolder;
  vm::UhidDevice other({"Test HID device", "GEN0042", kOtherVendor, kOtherProduct, kOtherDescriptor,
                        panel::kReportSize, kFeatureSize},
                       otherDevice);
  Check(panel.Valid() && other.Valid(), "both devices made over /dev/uhid");
  std::string panelNode = panel.WaitForNode(), otherNode = other.WaitForNode();
  Check(!panelNode.empty() && !otherNode.empty(), "the kernel made a hidraw node for each");
  // Without both nodes the groups are left out, but the failed check above is already counted and
  // the program still exits with 1.
  if (!panelNode.empty() && !otherNode.empty()) {
    std::printf("panel on /dev/%s, other device on /dev/%s\n", panelNode.c_str(),
                otherNode.c_str());
    std::vector<std::uint8_t> picture = Pattern(kPictureSize, 1);
    GenericExports(other);
    PlainRoad(panel, picture);
    ObjectRoad(panel, picture);
    KlavctlRoad(panel, klavctl, picture);
    UnpluggedDuringARead();
    ShowRoad(panelHolder, panelIdentity, panelDevice, klavctl);
  }
  return vm::Summary() ? 0 : 1;
}
