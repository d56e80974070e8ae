// The commands that ask the panel something or set one of its modes.
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/commands.h"
#include "tools/messages.h"
#include "tools/panel_modes.h"

namespace tools {

namespace {

// GetConnectedHidDevices receives the array without its length, so this must not be smaller than
// the number of slots the library may write.
constexpr std::uint32_t kMaxHidInterfaces = 101;
// The width of info's key column.
constexpr std::size_t kKeyWidth = 14;

// One JSON object on one line; text that is not UTF-8 is replaced, never thrown at.
void PrintJson(const nlohmann::json& object) {
  std::printf("%s\n",
              object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// The system's UTF-16 device path as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(const klav_wchar* text) {
  std::string out;
  for (; *text; ++text) {
    // The cast keeps a unit within 0 to 0xFFFF whatever the width or sign of klav_wchar, so the
    // range tests below hold.
    std::uint32_t c = static_cast<std::uint16_t>(*text);
    // Looking at text[1] stays inside the string: after the last unit it is the terminator, which
    // fails the range test, and a high surrogate there counts as lone.
    if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as F0 9F 98 80.
      // The extra step over the low half keeps it from being read again as a lone surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(text[1]) - 0xDC00);
      ++text;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // The shift binds tighter than the OR, so the lead byte takes the top bits: 0xE9 becomes C3
      // A9.
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Reads a fixed-size field that need not end in a zero: the text stops at the first zero or at
// `size`, whichever comes first.
std::string Field(const char* text, std::size_t size) {
  return std::string(text, strnlen(text, size));
}

}  // namespace

int List(const Session& session, bool json) {
  // The slots start null because no count comes back: the loop below tells a filled slot from an
  // unused one by that alone, and gaps do no harm.
  const klav_wchar* paths[kMaxHidInterfaces] = {};
  session.api.GetConnectedHidDevices(paths);
  bool headset = session.api.IsVRFound() != 0;
  nlohmann::json interfaces = nlohmann::json::array();
  for (const klav_wchar* path : paths)
    if (path) interfaces.push_back(Utf8(path));
  if (json) {
    PrintJson({{"interfaces", interfaces}, {"headset", headset}});
    return kExitSuccess;
  }
  Say(Counted(interfaces.size(), "HID interface") + ", " +
      (headset ? "a headset is attached" : "no headset"));
  for (const auto& path : interfaces) Say("  " + path.get<std::string>());
  return kExitSuccess;
}

// Only the screen and the two limits are required; without one of them the command fails. The
// device information, the sync mode and the display mode may be missing, and the output then says
// so.
int Info(const Session& session, bool json) {
  OpenPanel panel(session);
  if (panel.result() != Success) return Fail(session, panel.result());
  const Exports& api = session.api;
  PanelDeviceInfo info{};
  bool known = api.KLAV_GetDeviceInfo(&info, kDevice) == Success;
  ScreenInfo screen{};
  ImageLimit image{};
  VideoLimit video{};
  ErrorCode code = api.KLAV_GetScreenInfo(&screen, kDevice);
  // Each question is asked only if the one before succeeded, so `code` holds the first failure and
  // not the result of a later call.
  if (code == Success) code = api.KLAV_GetImageLimit(&image, kDevice);
  if (code == Success) code = api.KLAV_GetVideoLimit(&video, kDevice);
  if (code != Success) return Fail(session, code);
  std::int32_t syncMode = 0;
  bool hasSync = api.KLAV_GetSyncMode(&syncMode, kDevice) == Success;
  DisplayMode display = ReadDisplayMode(api);
  // For the model taken from this name below, a name without a space makes rfind return npos, and
  // npos + 1 wraps to 0, so the whole name becomes the model.
  std::string name = Field(info.productName, sizeof info.productName);
  std::string vendor = Field(info.vendorName, sizeof info.vendorName);
  // The product name ends with the model; a model without a product name stays unnamed.
  std::string model = name.empty() ? "" : name.substr(name.rfind(' ') + 1);
  if (json) {
    // Every key is present whatever the panel answered; a value that could not be read is null,
    // which a script can tell from a real 0 or an empty text.
    PrintJson({
        {"model", model.empty() ? nlohmann::json() : nlohmann::json(model)},
        {"vendor_id", known ? nlohmann::json(info.vendorId) : nlohmann::json()},
        {"product_id", known ? nlohmann::json(info.productId) : nlohmann::json()},
        {"product_name", known ? nlohmann::json(name) : nlohmann::json()},
        {"vendor_name", known ? nlohmann::json(vendor) : nlohmann::json()},
        {"info_word", known ? nlohmann::json(info.infoWord) : nlohmann::json()},
        {"screen",
         {{"width", screen.width}, {"height", screen.height}, {"direction", screen.direction}}},
        {"picture_limit",
         {{"width", image.width}, {"height", image.height}, {"bytes", image.limitA}}},
        {"video_limit",
         {{"width", video.width}, {"height", video.height}, {"bytes", video.limitA}}},
        {"sync_mode", hasSync ? nlohmann::json(syncMode) : nlohmann::json()},
        {"display_mode", display == DisplayMode::Dynamic    ? nlohmann::json("dynamic")
                         : display == DisplayMode::Pictures ? nlohmann::json("pictures")
                                                            : nlohmann::json()},
    });
    return kExitSuccess;
  }
  // key  value rows, each within 80 columns: the sync mode's explanation has a row of its own.
  auto row = [](const char* key, const std::string& value) {
    // A key may not be longer than kKeyWidth: the subtraction is unsigned and would wrap to a huge
    // count. "sync mode" has 9 letters and gets 5 spaces.
    Say(std::string(key) + std::string(kKeyWidth - std::strlen(key), ' ') + value);
  };
  // `digits` is a minimum, padded with zeros: 0x46D with 4 digits prints as 046D. The buffer holds
  // the 8 digits of a 32-bit value with room to spare.
  auto hex = [](unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return std::string(text);
  };
  auto size = [](std::int32_t width, std::int32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
  };
  if (known) {
    row("model", model.empty() ? "unnamed" : model);
    row("ids", hex(info.vendorId, 4) + ":" + hex(info.productId, 4));
    row("product", name);
    row("vendor", vendor);
    row("info word", "0x" + hex(info.infoWord, 8));
  } else {
    row("model", "unknown: the device information is unavailable");
  }
  row("screen",
      size(screen.width, screen.height) + " at " + std::to_string(screen.direction) + " degrees");
  row("pictures", size(image.width, image.height) + ", up to " + Counted(image.limitA, "byte"));
  row("videos", size(video.width, video.height) + ", up to " + Counted(video.limitA, "byte"));
  row("sync mode",
      hasSync ? SyncModeText(syncMode) : "not reported (the firmware has no dynamic mode)");
  row("display mode", DisplayModeText(display));
  return kExitSuccess;
}

// Sends the switch without first asking for the current mode, unlike EnsureDynamicMode, so it is
// repeated even when the panel is already there.
int Dynamic(const Session& session) {
  OpenPanel panel(session);
  if (panel.result() != Success) return Fail(session, panel.result());
  ErrorCode code =
      Answered("KLAV_SwitchMode_Dynamic", session.api.KLAV_SwitchMode_Dynamic(kDevice));
  if (code != Success) return Fail(session, code);
  Say("panel in dynamic mode");
  return kExitSuccess;
}

int Image(const Session& session, int position) {
  OpenPanel panel(session);
  if (panel.result() != Success) return Fail(session, panel.result());
  // These two exports answer true or false rather than an ErrorCode, hence the general Failure.
  // The order matters: if the picture position is refused, the sync mode is left alone; if only
  // SetSyncMode fails, the position has already been set. The 0 is the sync mode that
  // panel_modes.cpp names kSyncPictures.
  if (!session.api.SwitchMode_Image(position) || !session.api.SetSyncMode(0))
    return Fail(session, Failure);
  Say("panel in picture mode at position " + std::to_string(position));
  return kExitSuccess;
}

int Direction(const Session& session, int degrees) {
  OpenPanel panel(session);
  if (panel.result() != Success) return Fail(session, panel.result());
  // The panel must be in dynamic mode before it is turned. What comes back is already an exit
  // status, not an ErrorCode, so it is returned as it is and not handed to Fail.
  if (int status = EnsureDynamicMode(session); status != kExitSuccess) return status;
  ErrorCode code = Answered("KLAV_SetDirection", session.api.KLAV_SetDirection(degrees, kDevice));
  if (code != Success) return Fail(session, code);
  std::string turned = std::to_string(degrees) + " degrees";
  Say("panel turned to " + turned + ": it shows what was uploaded for " + turned +
      " (`klavctl upload FILE` stores it)");
  return kExitSuccess;
}

int Message(const Session& session, const std::string& text) {
  OpenPanel panel(session);
  if (panel.result() != Success) return Fail(session, panel.result());
  // The length counts bytes, not characters, and leaves out the terminating zero: a lone "é" in
  // UTF-8 is sent, and reported, as 2 bytes.
  if (!session.api.SendHostMsg(reinterpret_cast<const std::uint8_t*>(text.data()),
                               static_cast<std::uint32_t>(text.size())))
    return Fail(session, Failure);
  Say("message of " + Counted(text.size(), "byte") + " sent");
  return kExitSuccess;
}

}  // namespace tools
