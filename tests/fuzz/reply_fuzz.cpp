// The reply path: every command that reads a reply answered with arbitrary 64-byte input
// reports, sends and fetches failing at will, through the panel command exports and the object
// API.
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "fuzz_input.h"
#include "klav.h"
#include "sim/sim.h"

namespace {

constexpr std::size_t kReportBytes = 64;
using Report = std::array<std::uint8_t, kReportBytes>;

// A panel that answers each input fetch with the next of the fuzzer's reports, over and over.
// Bit n % 32 of a mask makes the n-th send or fetch fail, so the retries are thrown at too.
class ReplyingPanel : public sim::Device {
 public:
  ReplyingPanel(std::span<const std::uint8_t> bytes, std::uint32_t sendFailures,
                std::uint32_t fetchFailures)
      : sendFailures_(sendFailures), fetchFailures_(fetchFailures) {
    for (std::size_t at = 0; at < bytes.size(); at += kReportBytes) {
      Report report{};
      std::size_t n = std::min(kReportBytes, bytes.size() - at);
      std::memcpy(report.data(), bytes.data() + at, n);
      replies_.push_back(report);
    }
    if (replies_.empty()) replies_.push_back(Report{});
  }

  bool SetOutputReport(std::span<const std::uint8_t>) override {
    bool sent = !Fails(sendFailures_, sends_++);
    anySent = anySent || sent;
    return sent;
  }
  bool Write(std::span<const std::uint8_t>) override { return true; }
  bool GetInputReport(std::span<std::uint8_t> report) override {
    if (report.size() != kReportBytes || Fails(fetchFailures_, fetches_++)) return false;
    served = replies_[next_++ % replies_.size()];
    std::copy(served->begin(), served->end(), report.begin());
    return true;
  }

  // What the panel took and answered since the last Forget().
  void Forget() {
    anySent = false;
    served.reset();
  }
  bool anySent = false;
  std::optional<Report> served;

 private:
  static bool Fails(std::uint32_t mask, unsigned n) { return mask >> (n % 32) & 1; }

  std::vector<Report> replies_;
  std::uint32_t sendFailures_, fetchFailures_;
  unsigned sends_ = 0, fetches_ = 0;
  std::size_t next_ = 0;
};

std::uint32_t Le32(const std::uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24;
}

// The wire format's rule: magic 6B 5A at offset 0, the reply number, the exact length.
// A fetch that failed every attempt leaves report ID 0x01 at offset 0: never acceptable, whatever
// an earlier reply left behind it.
bool Acceptable(const std::optional<Report>& served, std::uint8_t number, std::uint32_t length) {
  if (!served) return false;
  const Report& reply = *served;
  return reply[0] == 0x6B && reply[1] == 0x5A && reply[2] == number && Le32(&reply[4]) == length;
}

void CheckDeviceInfo(ReplyingPanel& panel) {
  panel.Forget();
  std::uint32_t words[5];
  std::fill(std::begin(words), std::end(words), 0xA5A5A5A5);
  int result = GetDeviceInfo(&words[0], &words[1], &words[2], &words[3], &words[4]);
  bool accepted = Acceptable(panel.served, 0x15, 20);
  fuzz::Require(result == (accepted && panel.anySent ? 1 : 0),
                "device information answers 1 when sent and answered by a valid reply");
  for (int i = 0; i < 5; ++i)
    fuzz::Require(words[i] == (accepted ? Le32(&(*panel.served)[8 + 4 * i]) : 0),
                  "device information words come from a valid reply only");
}

void CheckDisplayMode(ReplyingPanel& panel, std::uint8_t mode) {
  panel.Forget();
  std::uint8_t first = 0xA5, second = 0xA5, third = 0xA5;
  std::uint8_t area[16];
  std::fill(std::begin(area), std::end(area), 0xA5);
  GetDisplayMode(mode, &first, &second, &third, area);
  if (Acceptable(panel.served, 0x53, 19)) {
    const Report& reply = *panel.served;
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
  const std::uint32_t sendFailures = in.U32(), fetchFailures = in.U32();
  auto panel = std::make_shared<ReplyingPanel>(in.Rest(), sendFailures, fetchFailures);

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
