#include "hid/hidraw_sysfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "hid/platform.h"

namespace hidraw {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNodePrefix = "hidraw";
constexpr std::string_view kPathPrefix = "\\\\?\\hid#";
// The instance part is the third field of the path, behind the second number sign.
constexpr int kInstanceField = 2;

// Handed out by reference so that SetSystemRoot can replace the value; built on first use, so no
// other static can reach it too early.
std::string& Root() {
  static std::string root;
  return root;
}

fs::path ClassFolder() {
  // Joined as text because the / operator of fs::path drops its left side when the right side is
  // absolute, which would lose the root.
  return fs::path(Root() + "/sys/class/hidraw");
}

// A sysfs attribute without its line end, or nothing when it cannot be read.
std::optional<std::string> ReadAttribute(const fs::path& file) {
  std::optional<std::string> value = ReadSystemFile(file.string());
  while (value && !value->empty() && (value->back() == '\n' || value->back() == ' '))
    value->pop_back();
  return value;
}

// The fields of HID_ID, "BUS:VENDOR:PRODUCT" in hexadecimal, at their full 32 bits; false when
// a field is missing or wider.
bool ParseHidId(const std::string& text, std::uint32_t (&fields)[3]) {
  const char* at = text.c_str();
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    if (!std::isxdigit(static_cast<unsigned char>(*at))) return false;
    unsigned long long value = std::strtoull(at, &end, 16);
    if (value > 0xFFFFFFFFull || *end != (i < 2 ? ':' : '\0')) return false;
    fields[i] = static_cast<std::uint32_t>(value);
    at = end + 1;
  }
  return true;
}

// The value of KEY=VALUE in a uevent file.
std::string UeventValue(const std::string& uevent, std::string_view key) {
  std::istringstream lines(uevent);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
        line[key.size()] == '=')
      return line.substr(key.size() + 1);
  return {};
}

// At least one digit must follow the prefix: "hidraw12" passes, "hidraw" and "hidraw1/x" do not.
// This keeps separators and dots out of the file paths Describe builds from the name.
bool IsNodeName(std::string_view name) {
  if (name.size() <= kNodePrefix.size() || name.substr(0, kNodePrefix.size()) != kNodePrefix)
    return false;
  return std::all_of(name.begin() + kNodePrefix.size(), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up land here.
  return 0;
}

// Skips the prefix without looking, so the name must have passed IsNodeName.
unsigned long NodeNumber(const std::string& name) {
  return std::strtoul(name.c_str() + kNodePrefix.size(), nullptr, 10);
}

struct Device {
  fs::path hidDevice;
  std::string uevent;
  // The kernel's IDs are 32 bits wide: one whose low half is the panel's is not the panel.
  std::uint32_t vendorId = 0;
  std::uint32_t productId = 0;
  // The USB device and the interface number, when the HID device sits on a USB interface.
  std::optional<fs::path> usbDevice;
  unsigned interfaceNumber = 0;
  // Stays 0 when the count cannot be read; DevicePathOf then leaves the interface out of the path.
  unsigned interfaceCount = 0;
};

std::optional<Device> Describe(const std::string& node) {
  if (!IsNodeName(node)) return std::nullopt;
  std::error_code error;
  Device device;
  device.hidDevice = fs::canonical(ClassFolder() / node / "device", error);
  if (error) return std::nullopt;
  auto uevent = ReadAttribute(device.hidDevice / "uevent");
  if (!uevent) return std::nullopt;
  device.uevent = *uevent;
  std::uint32_t id[3] = {};
  if (!ParseHidId(UeventValue(device.uevent, "HID_ID"), id)) return std::nullopt;
  device.vendorId = id[1];
  device.productId = id[2];
  fs::path usbInterface = device.hidDevice.parent_path();
  if (auto number = ReadAttribute(usbInterface / "bInterfaceNumber")) {
    device.usbDevice = usbInterface.parent_path();
    device.interfaceNumber = static_cast<unsigned>(std::strtoul(number->c_str(), nullptr, 16));
    if (auto count = ReadAttribute(*device.usbDevice / "bNumInterfaces"))
      device.interfaceCount = static_cast<unsigned>(std::strtoul(count->c_str(), nullptr, 10));
  }
  return device;
}

}  // namespace

std::optional<std::string> ReadSystemFile(const std::string& path) {
  // Non-blocking and regular files only: a FIFO in a hostile tree is refused, not waited on.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status;
  std::string text;
  bool readable = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  // Kernel files say a size of 0 or a page: the bound, not the size, ends the read.
  char buffer[kMaxSystemFile];
  std::size_t got = 0;
  while (readable && got < sizeof buffer) {
    ssize_t n = read(fd, buffer + got, sizeof buffer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      readable = n == 0;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (!readable) return std::nullopt;
  return std::string(buffer, got);
}

void SetSystemRoot(std::string root) {
  Root() = std::move(root);
}

std::vector<std::string> ListNodes() {
  std::vector<std::string> nodes;
  std::error_code error;
  // The error_code forms keep a missing folder from throwing; it yields an empty list, and a
  // failure midway ends the walk with the names found so far.
  for (fs::directory_iterator it(ClassFolder(), error), end; !error && it != end;
       it.increment(error)) {
    std::string name = it->path().filename().string();
    if (IsNodeName(name)) nodes.push_back(std::move(name));
  }
  // Compared by number because text order would put hidraw10 before hidraw2.
  std::sort(nodes.begin(), nodes.end(), [](const std::string& a, const std::string& b) {
    return NodeNumber(a) < NodeNumber(b);
  });
  return nodes;
}

std::optional<std::u16string> DevicePathOf(const std::string& node) {
  std::optional<Device> device = Describe(node);
  if (!device) return std::nullopt;
  // A wider ID keeps all its digits, and so matches no 4-digit ID of the family.
  char ids[32];
  std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", static_cast<unsigned>(device->vendorId),
                static_cast<unsigned>(device->productId));
  std::string path = std::string(kPathPrefix) + ids;
  // As on Windows, only a device of several interfaces names the interface.
  if (device->usbDevice && device->interfaceCount > 1) {
    char interface[8];
    std::snprintf(interface, sizeof interface, "&mi_%02x", device->interfaceNumber & 0xFF);
    path += interface;
  }
  path += "#" + node + "#";
  path += platform::kHidClassText.View();
  return Utf16(path);
}

// Letter case is ignored, since a host may hand the path back in capitals. The node is not looked
// up, so a well-formed path of an unplugged device still gives its name.
std::string NodeOfPath(std::u16string_view path) {
  std::string text;
  for (char16_t c : path) {
    if (c > 0x7F) return {};
    text.push_back(static_cast<char>(c));
  }
  if (text.size() < kPathPrefix.size()) return {};
  for (std::size_t i = 0; i < kPathPrefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != kPathPrefix[i]) return {};
  std::size_t start = 0;
  // Each round moves start just past the next '#': first to "vid_", then to the node name.
  for (int field = 0; field < kInstanceField; ++field) {
    start = text.find('#', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  // Without a third '#', find gives npos and substr takes the rest of the text.
  std::string node = text.substr(start, text.find('#', start) - start);
  std::transform(node.begin(), node.end(), node.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return IsNodeName(node) ? node : std::string();
}

std::string DeviceFileOf(const std::string& node) {
  return Root() + "/dev/" + node;
}

NodeStrings StringsOf(const std::string& node) {
  NodeStrings strings;
  std::optional<Device> device = Describe(node);
  if (!device) return strings;
  strings.serialNumber = UeventValue(device->uevent, "HID_UNIQ");
  if (device->usbDevice) {
    const fs::path& usb = *device->usbDevice;
    strings.manufacturer = ReadAttribute(usb / "manufacturer").value_or("");
    strings.product = ReadAttribute(usb / "product").value_or("");
    // The USB serial is only a fallback for a HID_UNIQ that is missing or empty.
    if (strings.serialNumber.empty())
      strings.serialNumber = ReadAttribute(usb / "serial").value_or("");
    if (auto bcd = ReadAttribute(usb / "bcdDevice"))
      strings.version = static_cast<std::uint16_t>(std::strtoul(bcd->c_str(), nullptr, 16));
  }
  return strings;
}

std::u16string Utf16(std::string_view text) {
  // Both tables are indexed by sequence length: the payload bits of the lead byte, and the
  // smallest code that needs that length. C0 80 decodes to 0, below 0x80, and is refused.
  static constexpr char32_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = SequenceLength(lead);
    // A sequence cut off by the end of the text is refused here, before the loop could read past
    // it.
    bool valid = length > 0 && i + length <= text.size();
    char32_t code = valid ? lead & kLeadBits[length] : 0;
    for (std::size_t k = 1; valid && k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = code << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and numbers past U+10FFFF are no characters.
    valid = valid && code >= kShortest[length] && code <= 0x10FFFF &&
            !(code >= 0xD800 && code <= 0xDFFF);
    if (!valid) {
      out.push_back(u'\uFFFD');
      // Only one byte is skipped, so decoding resumes at the very next one: a text ending in E2 82
      // gives two U+FFFD.
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits give 0xD83D and lower ten bits 0xDE00.
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return out;
}

}  // namespace hidraw
