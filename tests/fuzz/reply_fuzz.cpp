// The reply path: every command that reads a reply answered with arbitrary 64-byte input
// reports, through the panel command exports and the object API.
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "exports/klav.h"
#include "fuzz_input.h"
#include "sim/sim.h"

namespace {

constexpr std::size_t kReportBytes = 64;
using Report = std::array<std::uint8_t, kReportBytes>;

// A panel that takes every command and answers each input fetch with the next of the fuzzer's
// reports, over and over.
class ReplyingPanel : public sim::Device {
 public:
  explicit ReplyingPanel(std::span<const std::uint8_t> bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += kReportBytes) {
      Report report{};
      std::size_t n = std::min(kReportBytes, bytes.size() - at);
      std::memcpy(report.data(), bytes.data() + at, n);
      replies_.push_back(report);
    }
    if (replies_.empty()) replies_.push_back(Report{});
  }

  bool SetOutputReport(std::span<const std::uint8_t>) override { return true; }
  bool Write(std::span<const std::uint8_t>) override { return true; }
  bool GetInputReport(std::span<std::uint8_t> report) override {
    if (report.size() != kReportBytes) return false;
    served = replies_[next_++ % replies_.size()];
    std::copy(served.begin(), served.end(), report.begin());
    return true;
  }

  Report served{};

 private:
  std::vector<Report> replies_;
  std::size_t next_ = 0;
};

std::uint32_t Le32(const std::uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24;
}

// The wire format's rule: magic 6B 5A at offset 0, the reply number, the exact length.
bool Acceptable(const Report& reply, std::uint8_t number, std::uint32_t length) {
  return reply[0] == 0x6B && reply[1] == 0x5A && reply[2] == number && Le32(&reply[4]) == length;
}

void CheckDeviceInfo(const ReplyingPanel& panel) {
  std::uint32_t words[5];
  std::fill(std::begin(words), std::end(words), 0xA5A5A5A5);
  int result = GetDeviceInfo(&words[0], &words[1], &words[2], &words[3], &words[4]);
  bool accepted = Acceptable(panel.served, 0x15, 20);
  fuzz::Require(result == (accepted ? 1 : 0), "device information answers 1 on a valid reply");
  for (int i = 0; i < 5; ++i)
    fuzz::Require(words[i] == (accepted ? Le32(&panel.served[8 + 4 * i]) : 0),
                  "device information words come from a valid reply only");
}

void CheckDisplayMode(const ReplyingPanel& panel, std::uint8_t mode) {
  std::uint8_t first = 0xA5, second = 0xA5, third = 0xA5;
  std::uint8_t area[16];
  std::fill(std::begin(area), std::end(area), 0xA5);
  GetDisplayMode(mode, &first, &second, &third, area);
  const Report& reply = panel.served;
  if (Acceptable(reply, 0x53, 19)) {
    fuzz::Require(first == reply[8] && second == reply[9] && third == reply[10] &&
                      std::memcmp(area, &reply[11], sizeof area) == 0,
                  "display mode outputs are the reply's payload");
  } else {
    fuzz::Require(first == 0 && second == 0 && third == 0, "display mode outputs cleared");
    fuzz::Require(std::all_of(std::begin(area), std::end(area), [](auto b) { return b == 0xA5; }),
                  "display mode area untouched by a rejected reply");
  }
}

void RequireCode(ErrorCode code) {
  fuzz::Require(code >= Failure && code <= WrongMode, "an ErrorCode of the table");
}

void ObjectRoad(std::uint8_t angle) {
  std::uint32_t count = 0;
  RequireCode(KLAV_InitDevice(&count));
  PanelDeviceInfo info;
  ScreenInfo screen;
  ImageLimit image;
  VideoLimit video;
  std::int32_t syncMode = 0;
  const std::uint8_t picture[16] = {0x89, 'P', 'N', 'G'};
  RequireCode(KLAV_GetDeviceInfo(&info, 0));
  RequireCode(KLAV_GetScreenInfo(&screen, 0));
  RequireCode(KLAV_GetImageLimit(&image, 0));
  RequireCode(KLAV_GetVideoLimit(&video, 0));
  RequireCode(KLAV_GetSyncMode(&syncMode, 0));
  RequireCode(KLAV_SwitchMode_Dynamic(0));
  RequireCode(KLAV_SetDirection(angle * 90, 0));
  RequireCode(KLAV_UploadImage_Dynamic(picture, sizeof picture, 0));
  RequireCode(KLAV_UploadVideo_Dynamic(picture, sizeof picture, 0));
  RequireCode(KLAV_CloseDevice());
}

struct PanelIds {
  std::uint16_t vendorId, productId;
};
constexpr PanelIds kPanels[] = {
    {0x7E1A, 0x2B41}, {0x7E1A, 0x3C52}, {0x5C3F, 0x3C52}, {0x7E1A, 0x4D63}, {0x7E1A, 0x5E74}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const PanelIds ids = kPanels[in.U8() % std::size(kPanels)];
  const std::uint8_t mode = in.U8();
  const std::uint8_t angle = in.U8() % 4;
  auto panel = std::make_shared<ReplyingPanel>(in.Rest());

  CloseDevice_K915();
  sim::Reset();
  sim::SetLogging(false);
  sim::Interface interface;
  interface.path = sim::MakePath(ids.vendorId, ids.productId, 0);
  interface.vendorId = ids.vendorId;
  interface.productId = ids.productId;
  interface.device = panel;
  sim::Attach(std::move(interface));

  fuzz::Require(InitDevice_K915() == 1, "the panel opens whatever it answers");
  CheckDeviceInfo(*panel);
  CheckDisplayMode(*panel, mode);
  ObjectRoad(angle);
  CloseDevice_K915();
  fuzz::Require(sim::OpenFiles().empty() && sim::OpenLists() == 0, "nothing left open");
  return 0;
}
