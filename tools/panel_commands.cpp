// The commands that ask the panel something or set one of its modes.
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/commands.h"
#include "tools/panel_modes.h"

namespace tools {

namespace {

// The number of path slots List hands to GetConnectedHidDevices.
constexpr std::uint32_t kMaxHidInterfaces = 101;

// One JSON object on one line; text that is not UTF-8 is replaced, never thrown at.
void PrintJson(const nlohmann::json& object) {
  std::printf("%s\n",
              object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// The system's UTF-16 device path as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(const klav_wchar* text) {
  std::string out;
  for (; *text; ++text) {
    // Cut to 16 bits first, so the range tests below see a plain unit from 0 to 0xFFFF whatever
    // type klav_wchar is.
    std::uint32_t c = static_cast<std::uint16_t>(*text);
    // Looking one unit ahead stays inside the text: the current unit is not the terminator, and a
    // terminator in text[1] fails the range test.
    if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
      // Each half carries 10 bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the
      // extra step then passes the second half, which would otherwise be read as a lone one.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(text[1]) - 0xDC00);
      ++text;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    // The first byte tells the length and each later byte carries 6 bits. 0xE9 takes two: 0xC0 | 3
    // is C3 and 0x80 | 0x29 is A9. The shifts need no brackets beside |, but & does.
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // Only a joined pair gets here: 0x1F600 becomes F0 9F 98 80.
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Reads a fixed-size field that may lack a terminator; strnlen stops at `size` at the latest.
std::string Field(const char* text, std::size_t size) {
  return std::string(text, strnlen(text, size));
}

}  // namespace

// Asks the library without opening the panel, and succeeds even when nothing is attached. The
// paths are gathered once and serve both forms of output.
int List(const Session& session, bool json) {
  const klav_wchar* paths[kMaxHidInterfaces] = {};
  session.api.GetConnectedHidDevices(paths);
  bool headset = session.api.IsVRFound() != 0;
  // Made an array from the start: a default JSON value is null, so with no interfaces the output
  // would read null instead of [].
  nlohmann::json interfaces = nlohmann::json::array();
  for (const klav_wchar* path : paths)
    if (path) interfaces.push_back(Utf8(path));
  if (json) {
    PrintJson({{"interfaces", interfaces}, {"headset", headset}});
    return kExitSuccess;
  }
  std::printf("%zu HID interface%s, %s\n", interfaces.size(), interfaces.size() == 1 ? "" : "s",
              headset ? "a headset is attached" : "no headset");
  for (const auto& path : interfaces) std::printf("  %s\n", path.get<std::string>().c_str());
  return kExitSuccess;
}

// Gathers every answer before printing, so a failure in a required query leaves no half-written
// output. Screen and limits are required; device information, sync mode and display mode may be
// absent and are then shown as such.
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
  // A later query runs only while `code` is Success, so the first failure is the one handed to
  // Fail.
  if (code == Success) code = api.KLAV_GetImageLimit(&image, kDevice);
  if (code == Success) code = api.KLAV_GetVideoLimit(&video, kDevice);
  if (code != Success) return Fail(session, code);
  std::int32_t syncMode = 0;
  bool hasSync = api.KLAV_GetSyncMode(&syncMode, kDevice) == Success;
  DisplayMode display = ReadDisplayMode(api);
  std::string name = Field(info.productName, sizeof info.productName);
  std::string vendor = Field(info.vendorName, sizeof info.vendorName);
  // The product name ends with the model; a model without a product name stays unnamed.
  std::string model = name.empty() ? "" : name.substr(name.rfind(' ') + 1);
  if (json) {
    // An unknown value is written as null under its usual key, so a reader finds the same keys on
    // every run and cannot mistake a zero for an answer. Both sides of each ?: are made JSON
    // values because they need one common type.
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
  // snprintf cuts a longer identity to 159 characters and still ends it with a terminator.
  char identity[160];
  if (known)
    std::snprintf(identity, sizeof identity, "%s %04X:%04X \"%s\" by %s, information word 0x%08X",
                  model.empty() ? "unnamed model" : model.c_str(), info.vendorId, info.productId,
                  name.c_str(), vendor.c_str(), info.infoWord);
  else
    std::snprintf(identity, sizeof identity, "whose device information is unavailable");
  std::printf(
      "panel %s, screen %dx%d at %d degrees, pictures %dx%d up to %d bytes, videos %dx%d up to "
      "%d bytes\nsync mode %s\ndisplay mode %s\n",
      identity, screen.width, screen.height, screen.direction, image.width, image.height,
      image.limitA, video.width, video.height, video.limitA,
      hasSync ? SyncModeText(syncMode).c_str() : "not reported (the firmware has no dynamic mode)",
      DisplayModeText(display).c_str());
  return kExitSuccess;
}

// The success line is printed only after the switch itself was answered with Success; having
// opened the panel is not enough.
int Dynamic(const Session& session) {
  OpenPanel panel(session);
  if (panel.result() != Success) return Fail(session, panel.result());
  ErrorCode code = session.api.KLAV_SwitchMode_Dynamic(kDevice);
  if (code != Success) return Fail(session, code);
  std::printf("panel in dynamic mode\n");
  return kExitSuccess;
}

int Image(const Session& session, int position) {
  OpenPanel panel(session);
  if (panel.result() != Success) return Fail(session, panel.result());
  // Both exports report failure as zero and give no reason, hence the general Failure. If the
  // switch fails, || skips the sync mode.
  if (!session.api.SwitchMode_Image(position) || !session.api.SetSyncMode(0))
    return Fail(session, Failure);
  std::printf("panel in picture mode at position %d\n", position);
  return kExitSuccess;
}

int Direction(const Session& session, int degrees) {
  OpenPanel panel(session);
  if (panel.result() != Success) return Fail(session, panel.result());
  // The angle is passed on as given, and the library's answer decides whether it is reported as
  // set.
  ErrorCode code = session.api.KLAV_SetDirection(degrees, kDevice);
  if (code != Success) return Fail(session, code);
  std::printf("panel turned to %d degrees\n", degrees);
  return kExitSuccess;
}

int Message(const Session& session, const std::string& text) {
  OpenPanel panel(session);
  if (panel.result() != Success) return Fail(session, panel.result());
  // The size counts UTF-8 bytes, not characters, and leaves out the terminator.
  if (!session.api.SendHostMsg(reinterpret_cast<const std::uint8_t*>(text.data()),
                               static_cast<std::uint32_t>(text.size())))
    return Fail(session, Failure);
  std::printf("message of %zu bytes sent\n", text.size());
  return kExitSuccess;
}

}  // namespace tools
