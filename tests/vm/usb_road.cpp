/*
 * Builds a two-interface USB gadget, the panel on interface 0 and a boot keyboard on interface 1,
 * and drives it through the library's exports and klavctl. UsbRoad owns the gadget and runs the
 * groups in order: sysfs layout, device paths, the keyboard, the panel by the plain exports, the
 * panel by the object exports, then a replug. What the host sends ends up in a simulated device,
 * which the checks poll because it arrives after the sending call has returned. The panel groups
 * share the library's one open panel, so each depends on how the one before left it.
 */
#include "tests/vm/usb_road.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "klav.h"
#include "panel/wire.h"
#include "tests/linux/usb_layout.h"
#include "tests/vm/usb_gadget.h"
#include "tests/vm/vm_kit.h"

namespace vm {

namespace {

// Checked on two roads: Layout expects it in sysfs and Keyboard expects it as the version
// GetAttributes returns.
constexpr std::uint16_t kBcdDevice = 0x0112;
// These indexes are positions in GadgetIdentity::functions, so they must agree with the order of
// the push_back calls in UsbRoad.
constexpr unsigned kPanelInterface = 0;
constexpr unsigned kKeyboardInterface = 1;
constexpr std::size_t kKeyboardInput = 8;
constexpr std::uint16_t kPanelPacket = 64;

// The boot keyboard: 8 bytes in, the LEDs' byte out, no report IDs.
const std::vector<std::uint8_t> kKeyboardDescriptor = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x03, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x03, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0,
};

// Keyboard compares the string exports with literals of the same text, so a change here has to be
// made there too.
const char* const kManufacturer = "VYR";
const char* const kProduct = "LCD panel";
const char* const kSerial = "PANEL0001";

// Each interface is checked on its own: one without a node counts a failure and is passed over,
// and the other is still examined.
void Layout(UsbGadget& gadget) {
  for (unsigned index : {kPanelInterface, kKeyboardInterface}) {
    std::string node = gadget.WaitForNode(index);
    Check(!node.empty(), "interface " + std::to_string(index) + " has a hidraw node");
    if (node.empty()) continue;
    std::filesystem::path entry = std::filesystem::path("/sys/class/hidraw") / node;
    // The error_code overloads keep a missing link from throwing. A failed lookup leaves an empty
    // path, whose file name is not "usbhid", so it ends as a failed check.
    std::error_code error;
    std::filesystem::path driver = std::filesystem::read_symlink(
        std::filesystem::canonical(entry / "device", error).parent_path() / "driver", error);
    Check(driver.filename() == "usbhid", "usbhid drives interface " + std::to_string(index));
    fixture::UsbFacts wanted = fixture::ExpectedUsbFacts(
        {kPanelVendor, kPanelProduct, kBcdDevice, index, 2, kManufacturer, kProduct, kSerial});
    std::string differences = fixture::DescribeDifferences(wanted, fixture::ReadUsbFacts(entry));
    Check(differences.empty(), "interface " + std::to_string(index) +
                                   "'s sysfs files are those the fixtures write" +
                                   (differences.empty() ? "" : ":\n" + differences));
  }
}

// Needs a system whose only HID interfaces are the gadget's two, since the count must be exactly
// 2. That is why the uhid devices may not exist yet.
void Paths() {
  // The export is given no length and returns no count here, so the entries start as null and the
  // ones it filled are told by being non-null.
  const klav_wchar* paths[101] = {};
  GetConnectedHidDevices(paths);
  std::vector<std::u16string> listed;
  for (const klav_wchar* path : paths)
    if (path) listed.emplace_back(path);
  bool panel = false, keyboard = false;
  for (const auto& path : listed) {
    // rfind from position 0 is a prefix test. It stops at "#hidraw" because the node's number
    // depends on what the kernel has handed out before.
    panel |= path.rfind(u"\\\\?\\hid#vid_7e1a&pid_3c52&mi_00#hidraw", 0) == 0;
    keyboard |= path.rfind(u"\\\\?\\hid#vid_7e1a&pid_3c52&mi_01#hidraw", 0) == 0;
  }
  Check(listed.size() == 2 && panel && keyboard,
        "both interfaces listed with their interface numbers: " + std::to_string(listed.size()));
  Check(IsDeviceConnect(kPanelVendor, kPanelProduct, 0, 0) == 1, "IsDeviceConnect interface 0");
  Check(IsDeviceConnect(kPanelVendor, kPanelProduct, 1, 0) == 1, "IsDeviceConnect interface 1");
  Check(IsDeviceConnect(kPanelVendor, kPanelProduct, 2, 0) == 0, "no interface 2");
  Check(IsDeviceConnect(kPanelVendor, kPanelProduct, 0, 1) == 0,
        "no collection 1 on a single-collection interface");
}

// Opens interface 1 by each of the four open exports, then keeps one handle for strings, input and
// output. That handle is open before SendInput, because hidraw queues a report only for handles
// already open.
void Keyboard(GadgetEnd& keyboard) {
  using Opener = void* (*)();
  // Lambdas without captures convert to one function pointer type, which lets the export with four
  // extra arguments sit in the same table.
  const std::pair<const char*, Opener> variants[] = {
      {"openMyDevice", [] { return openMyDevice(kPanelVendor, kPanelProduct, 1, 0, 1); }},
      {"openMyDevice_Read", [] { return openMyDevice_Read(kPanelVendor, kPanelProduct, 1, 0, 1); }},
      {"openMyDevice_Overlapped",
       [] { return openMyDevice_Overlapped(kPanelVendor, kPanelProduct, 1, 0, 1); }},
      {"openMyDevice_Overlapped_Test",
       [] {
         return openMyDevice_Overlapped_Test(kPanelVendor, kPanelProduct, 1, 0, 1, 0xC0000000u, 3,
                                             3, 0x40000080u);
       }},
  };
  for (const auto& [name, open] : variants) {
    void* device = open();
    // Starting from zeros, an export that answers 1 without filling the values fails the
    // comparison.
    std::uint16_t vendor = 0, product = 0, version = 0;
    Check(device && GetAttributes(device, &vendor, &product, &version) == 1 &&
              vendor == kPanelVendor && product == kPanelProduct && version == kBcdDevice,
          std::string(name) + " opens interface 1 and reads its USB attributes");
    if (device) CloseDevice(device);
  }

  // The loop above has already counted a failure if this export cannot open the interface, so a
  // null here just ends the group.
  void* device = openMyDevice_Read(kPanelVendor, kPanelProduct, 1, 0, 1);
  if (!device) return;
  int ok = 0;
  Check(WideString(GetManufacturerString, device, ok) == u"VYR" && ok == 1,
        "GetManufacturerString: the USB manufacturer string");
  Check(WideString(GetProductString, device, ok) == u"LCD panel" && ok == 1,
        "GetProductString: the USB product string");
  Check(WideString(GetSerialNumberString, device, ok) == u"PANEL0001" && ok == 1,
        "GetSerialNumberString: the USB serial number string");

  // The keyboard has no report IDs, so the buffer is the 8 report bytes with no ID in front.
  std::vector<std::uint8_t> keys = Pattern(kKeyboardInput, 5);
  keyboard.SendInput(keys);
  std::vector<std::uint8_t> read(kKeyboardInput, 0);
  Check(ReadDeviceInput(device, read.data(), kKeyboardInput) == 1 && read == keys,
        "ReadDeviceInput reads a report from the interrupt IN endpoint");

  keyboard.ClearOutputs();
  // The leading 0 stands for "no report ID" and is taken off on the way: two bytes are written and
  // the single byte 0x05 arrives.
  std::vector<std::uint8_t> leds = {0x00, 0x05};
  Check(WriteDeviceOutput(device, leds.data(), leds.size()) == 1,
        "WriteDeviceOutput on the interrupt OUT endpoint");
  Check(Eventually([&] { return !keyboard.Outputs().empty(); }) &&
            keyboard.Outputs().front() == std::vector<std::uint8_t>{0x05},
        "the report reaches the device without its report ID, as the wire carries it");
  // Without this the report left by WriteDeviceOutput would satisfy the next check. This function
  // has an OUT endpoint, with which SET_REPORT is refused, so the report has to arrive by that
  // endpoint.
  keyboard.ClearOutputs();
  Check(SetOutputReport(device, leds.data(), leds.size()) == 1 &&
            Eventually([&] { return !keyboard.Outputs().empty(); }) &&
            keyboard.Outputs().front() == std::vector<std::uint8_t>{0x05},
        "SetOutputReport reaches the device");
  // 6.1's HID function answers GET_REPORT itself, with zeros: the uhid road checks the
  // device's own answer.
  std::vector<std::uint8_t> input(kKeyboardInput + 1, 0xEE);
  // One byte longer than the report, for the ID in front. The 0xEE fill shows that the zeros were
  // written by the call and were not there before.
  input[0] = 0;
  Check(GetInputReport(device, input.data(), input.size()) == 1 &&
            std::all_of(input.begin(), input.end(), [](std::uint8_t b) { return b == 0; }),
        "GetInputReport passes on the zeros the HID function answers");
  CloseDevice(device);
}

// The panel takes its commands and file data as SET_REPORT on the control pipe, as
// HidD_SetOutputReport sends them everywhere; its replies would come back as GET_REPORT, which
// 6.1's HID function answers with zeros.
void PlainPanel(GadgetEnd& panel) {
  const std::vector<std::uint8_t> picture = Pattern(kPictureSize, 3);
  ResetPanel(panel);
  Check(InitDevice_K915() == 1 && CheckHandle() == 1,
        "InitDevice_K915 opens the panel on interface 0");
  // None of the values starts at 0, so the check also proves that the failing call clears all
  // five.
  std::uint32_t info = 9, word1 = 9, direction = 9, word3 = 9, sync = 9;
  Check(GetDeviceInfo(&info, &word1, &direction, &word3, &sync) == 0 && info == 0 && word1 == 0 &&
            direction == 0 && word3 == 0 && sync == 0,
        "GetDeviceInfo refuses the zeroed reply and reports nothing");
  Check(SwitchMode_Dynamic() == 1 &&
            PanelBecomes(
                panel,
                [](sim::PanelDevice& p) { return p.displayMode == sim::DisplayMode::Dynamic; }),
        "SwitchMode_Dynamic reaches the panel");
  Check(SetLcmDir(90) == 1 &&
            PanelBecomes(panel, [](sim::PanelDevice& p) { return p.direction == 90; }),
        "SetLcmDir 90 reaches the panel");
  // The angle decides the stored name: 90 gives the R1 file here, while the upload at 0 in Replug
  // gives R0.
  Check(UploadImage_Dynamic(picture.data(), kPictureSize, 90) == 1, "UploadImage_Dynamic");
  // Compares the last frames received, so no other command may be sent between the upload and this
  // check.
  Check(Eventually([&] { return EndsWithUpload(Commands(panel), kPictureSize); }),
        "header, start, data reports, end");
  Check(Stores(panel, "M7-S0-O-R1.png", picture), "the picture is stored byte for byte");
  Check(panel.Refused() == 0, "the panel took every frame");
}

// Every call that needs the panel's answer says it has none, and none makes one up.
void ObjectPanel(const std::string& klavctl) {
  // PlainPanel leaves the panel open; it is closed here before the object exports take over.
  CloseDevice_K915();
  std::uint32_t count = 0;
  Check(KLAV_InitDevice(&count) == Success && count == 1,
        "KLAV_InitDevice registers the panel by its IDs");
  PanelDeviceInfo info{};
  Check(KLAV_GetDeviceInfo(&info, 0) == Failure && info.infoWord == 0,
        "KLAV_GetDeviceInfo: Failure, no information word");
  ScreenInfo screen{};
  Check(KLAV_GetScreenInfo(&screen, 0) == Failure, "KLAV_GetScreenInfo: Failure");
  KLAV_CloseDevice();
  std::string out;
  // The status must be exactly 1. Klavctl's own -1, or a shell that cannot find the program, does
  // not pass as a refusal.
  bool refused = Klavctl(klavctl, "info", out) == 1 && out.find("panel K915") == std::string::npos;
  Check(refused, "klavctl info fails without printing a panel" + (refused ? "" : ": " + out));
}

// The gadget leaves the bus and comes back, as the panel does when it is unplugged.
void Replug(UsbGadget& gadget) {
  // This reference is used again after Bind(), so Unbind() and Bind() have to keep the same
  // GadgetEnd object.
  GadgetEnd& panel = gadget.Function(kPanelInterface);
  Check(InitDevice_K915() == 1, "the panel is open before the unplug");
  Check(gadget.Unbind(), "the gadget leaves its controller");
  Check(Eventually([] { return IsDeviceConnect(kPanelVendor, kPanelProduct, 0, 0) == 0; }),
        "the panel is gone from the list");
  // Asked before CloseDevice_K915, because after a close the answer is 0 whether or not the device
  // is there.
  Check(CheckHandle() == 0, "CheckHandle: the open handle no longer reaches the panel");
  CloseDevice_K915();
  Check(gadget.Bind() && !gadget.WaitForNode(kPanelInterface).empty(), "the gadget is back");
  // Another seed than PlainPanel's, so the bytes stored after the replug cannot be those of the
  // earlier picture.
  const std::vector<std::uint8_t> picture = Pattern(kPictureSize, 4);
  ResetPanel(panel);
  // The steps are joined by &&, so the first failure stops the rest and the whole sequence counts
  // as one check.
  Check(InitDevice_K915() == 1 && SwitchMode_Dynamic() == 1 &&
            UploadImage_Dynamic(picture.data(), kPictureSize, 0) == 1 &&
            Stores(panel, "M7-S0-O-R0.png", picture),
        "after the replug the panel opens again and takes an upload");
  CloseDevice_K915();
}

}  // namespace

// A gadget that cannot be made is printed as a skip and not counted as a failure, so the uhid
// groups still decide the result on a kernel without gadget support.
void UsbRoad(const std::string& klavctl) {
  GadgetIdentity identity{kPanelVendor, kPanelProduct, kBcdDevice, kManufacturer,
                          kProduct,     kSerial,       {}};
  // Pushed first, so it becomes interface 0. With no OUT endpoint, every output report for the
  // panel travels as SET_REPORT.
  identity.functions.push_back(
      {"panel", kPanelDescriptor, kPanelPacket, 0, 0, false, std::make_shared<sim::PanelDevice>()});
  // Subclass 1 with protocol 1 is the USB HID class's boot keyboard.
  identity.functions.push_back({"keyboard", kKeyboardDescriptor, kKeyboardInput, 1, 1, true,
                                std::make_shared<sim::HidDevice>()});
  UsbGadget gadget(identity);
  if (!gadget.Valid()) {
    std::printf("usb: the USB group is skipped: %s\n", gadget.Error().c_str());
    return;
  }
  Layout(gadget);
  Paths();
  Keyboard(gadget.Function(kKeyboardInterface));
  PlainPanel(gadget.Function(kPanelInterface));
  ObjectPanel(klavctl);
  Replug(gadget);
}

}  // namespace vm
