/*
 * Builds a USB device from HID functions in configfs, binds it to a device controller and then
 * finds the hidraw nodes the host side makes for it. Each function gets one GadgetEnd, whose
 * thread reads the host's reports from the function's /dev node and hands them to a simulated
 * device. The steps depend on each other: attributes first, then the links into the configuration,
 * then the bind, after which the nodes appear and the ends can start. Teardown stops the ends
 * before it unbinds the gadget and removes the folders.
 */
#include "tests/vm/usb_gadget.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vm {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGadgetRoot = "/sys/kernel/config/usb_gadget";
constexpr const char* kGadgetName = "klav";
constexpr int kLoopPollMs = 50;
constexpr std::size_t kLargestReport = 4096;  // the gadget's control buffer
constexpr auto kNodeWait = std::chrono::seconds(10);

// The stream buffers the text, so a refusal by the kernel shows only once it is flushed; hence the
// flush before the state is read.
bool WriteFile(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

// Drops the line end that sysfs puts after a value, so that results compare exactly; an unreadable
// file gives an empty string.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string value = text.str();
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

// The /dev node of a gadget HID function, by the device number configfs gives for it.
std::string FunctionDeviceFile(const fs::path& function) {
  std::string number = ReadFile(function / "dev");
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/class/hidg", error))
    if (ReadFile(entry.path() / "dev") == number) return "/dev/" + entry.path().filename().string();
  return {};
}

// Tests the condition before the clock, so one that already holds returns at once without a sleep.
template <typename Condition>
bool WaitUntil(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + kNodeWait;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

GadgetEnd::~GadgetEnd() {
  Stop();
}

bool GadgetEnd::Start(const std::string& deviceFile) {
  Stop();
  fd_ = open(deviceFile.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) return false;
  stopping_ = false;
  loop_ = std::thread([this] { Loop(); });
  return true;
}

// An open fd_ marks a running loop, so a second call does nothing. The join comes before the close
// because the loop still uses the descriptor; an idle loop ends within one poll timeout.
void GadgetEnd::Stop() {
  if (fd_ < 0) return;
  stopping_ = true;
  loop_.join();
  close(fd_);
  fd_ = -1;
}

bool GadgetEnd::SendInput(const std::vector<std::uint8_t>& report) {
  return fd_ >= 0 &&
         write(fd_, report.data(), report.size()) == static_cast<ssize_t>(report.size());
}

void GadgetEnd::Loop() {
  std::vector<std::uint8_t> buffer(kLargestReport);
  while (!stopping_) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, kLoopPollMs) <= 0) continue;
    ssize_t got = read(fd_, buffer.data(), buffer.size());
    if (got <= 0) continue;
    std::lock_guard lock(mutex_);
    Deliver({buffer.data(), static_cast<std::size_t>(got)});
  }
}

UsbGadget::UsbGadget(const GadgetIdentity& identity) : identity_(identity) {
  if (!fs::is_directory(kGadgetRoot)) {
    Fail(std::string(kGadgetRoot) + " is missing: configfs or libcomposite is not there");
    return;
  }
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/class/udc", error)) {
    udc_ = entry.path().filename().string();
    break;
  }
  if (udc_.empty()) {
    Fail("no USB device controller: dummy_hcd is not there");
    return;
  }
  fs::path gadget = fs::path(kGadgetRoot) / kGadgetName;
  // Set before the first folder is made, so the destructor also clears up a half-built gadget;
  // while it is empty the destructor leaves configfs alone.
  folder_ = gadget.string();
  fs::path english = gadget / "strings/0x409";
  fs::path config = gadget / "configs/c.1";
  fs::create_directories(english, error);
  fs::create_directories(config / "strings/0x409", error);
  bool ok = !error && WriteFile(gadget / "idVendor", Hex(identity_.vendorId)) &&
            WriteFile(gadget / "idProduct", Hex(identity_.productId)) &&
            WriteFile(gadget / "bcdDevice", Hex(identity_.bcdDevice)) &&
            WriteFile(gadget / "bcdUSB", "0x0200") &&
            WriteFile(english / "manufacturer", identity_.manufacturer) &&
            WriteFile(english / "product", identity_.product) &&
            WriteFile(english / "serialnumber", identity_.serial) &&
            WriteFile(config / "strings/0x409/configuration", "panel") &&
            WriteFile(config / "MaxPower", "100");
  if (!ok) {
    Fail("the gadget's attributes cannot be written in " + folder_);
    return;
  }
  for (unsigned i = 0; i < identity_.functions.size(); ++i) {
    const GadgetFunction& f = identity_.functions[i];
    fs::path function = gadget / "functions" / ("hid." + f.name);
    fs::create_directory(function, error);
    const std::string descriptor(f.descriptor.begin(), f.descriptor.end());
    ok = !error && WriteFile(function / "protocol", std::to_string(f.protocol)) &&
         WriteFile(function / "subclass", std::to_string(f.subclass)) &&
         WriteFile(function / "report_length", std::to_string(f.reportLength)) &&
         WriteFile(function / "no_out_endpoint", f.outEndpoint ? "0" : "1") &&
         WriteFile(function / "report_desc", descriptor);
    // The link goes in after the attributes, since the HID function refuses changes once it is
    // linked. By now ok has taken in the earlier error, which this call overwrites.
    fs::create_directory_symlink(function, config / ("hid." + f.name), error);
    if (!ok || error) {
      Fail("HID function " + f.name + " cannot be made: usb_f_hid is not there");
      return;
    }
    ends_.push_back(std::make_unique<GadgetEnd>(f.device, i));
  }
  Bind();
}

UsbGadget::~UsbGadget() {
  if (folder_.empty()) return;
  Unbind();
  fs::path gadget = folder_;
  std::error_code error;
  // configfs takes its folders apart only in the order they were made, one rmdir at a time.
  for (const GadgetFunction& f : identity_.functions) {
    // The link must go before the function folder: configfs will not remove a folder that a link
    // still points to.
    fs::remove(gadget / "configs/c.1" / ("hid." + f.name), error);
    fs::remove(gadget / "functions" / ("hid." + f.name), error);
  }
  for (const char* folder : {"configs/c.1/strings/0x409", "configs/c.1", "strings/0x409", ""})
    fs::remove(gadget / folder, error);
}

bool UsbGadget::Fail(const std::string& what) {
  if (error_.empty()) error_ = what;
  return false;
}

bool UsbGadget::Unbind() {
  for (auto& end : ends_) end->Stop();
  // A bare newline detaches the gadget from its controller; an empty text would cause no write at
  // all.
  return WriteFile(fs::path(folder_) / "UDC", "\n");
}

bool UsbGadget::Bind() {
  if (!WriteFile(fs::path(folder_) / "UDC", udc_)) return Fail("the gadget cannot bind " + udc_);
  for (unsigned i = 0; i < ends_.size(); ++i) {
    fs::path function = fs::path(folder_) / "functions" / ("hid." + identity_.functions[i].name);
    std::string file;
    // The class entry and the /dev node can appear at different moments, so each has its own wait
    // of up to ten seconds before the open is tried.
    if (!WaitUntil([&] { return !(file = FunctionDeviceFile(function)).empty(); }) ||
        !WaitUntil([&] { return fs::exists(file); }) || !ends_[i]->Start(file))
      return Fail("no /dev/hidg node for function " + identity_.functions[i].name);
  }
  return true;
}

std::string UsbGadget::WaitForNode(unsigned index) const {
  std::string node;
  WaitUntil([&] {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/class/hidraw", error)) {
      // The device link resolves to the HID device's folder, whose parent is the USB interface and
      // whose grandparent is the USB device.
      fs::path interface = fs::canonical(entry.path() / "device", error).parent_path();
      if (error) continue;
      fs::path usb = interface.parent_path();
      // Index 1 becomes 0x0001 and is cut to 01, and vendor 0x1234 is cut to 1234, the forms sysfs
      // uses. The interface number is taken to equal the function's place in the identity.
      if (ReadFile(interface / "bInterfaceNumber") == Hex(index).substr(4) &&
          ReadFile(usb / "idVendor") == Hex(identity_.vendorId).substr(2) &&
          ReadFile(usb / "idProduct") == Hex(identity_.productId).substr(2)) {
        node = entry.path().filename().string();
        return true;
      }
    }
    return false;
  });
  return node;
}

}  // namespace vm
