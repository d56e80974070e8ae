// The simulated panel: a device on the simulated bus that speaks the panel's command protocol.
//
// It answers the device-information and display-mode queries through the next input report,
// keeps direction, sync mode, display mode and the last host message, and stores the files a
// transfer delivers whole. Tests can make it misbehave.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panel/wire.h"
#include "sim/sim.h"

namespace sim {

// How the panel spoils the replies it gives.
enum class ReplyFault {
  None,
  NoReply,       // input fetches fail
  Stale,         // answers with the reply it gave before
  WrongMagic,    // first magic byte off
  WrongNumber,   // reply number off by one more
  LongLength,    // length one more than the reply holds (21 where 20 is due)
  ShortLength,   // length one less
  ShiftedMagic,  // the whole reply one byte late, behind a report ID
};

enum class DisplayMode { Image, Dynamic };

class PanelDevice;

// Where a panel keeps its state and files beyond its own memory. Each command runs between
// Begin, which brings the panel up to date, and End, which keeps what the command changed; a
// false answer from any of the three fails the HID call that carried the command. HostStopped
// tells the store that the host closed its last handle on the panel; it fails no call.
class PanelStore {
 public:
  virtual ~PanelStore() = default;
  virtual bool Begin(PanelDevice& panel) = 0;
  virtual bool StoreFile(const std::string& name, const std::vector<std::uint8_t>& bytes) = 0;
  virtual bool End(const PanelDevice& panel, bool changed) = 0;
  virtual void HostStopped() = 0;
};

class PanelDevice : public Device {
 public:
  bool SetOutputReport(std::span<const std::uint8_t> report) override;
  bool GetInputReport(std::span<std::uint8_t> report) override;
  bool Write(std::span<const std::uint8_t> data) override;
  void Released() override {
    if (store) store->HostStopped();
  }
  std::u16string Product() const override { return u"LCD panel"; }

  // What the panel reports about itself (the information word and words 1 and 3 of the device
  // information).
  std::uint32_t infoWord = 24;
  std::uint32_t word1 = 0;
  std::uint32_t word3 = 0;
  // Payload bytes 2 to 18 of its display-mode answer, which only the panel gives a meaning.
  std::array<std::uint8_t, panel::kDisplayModeLength - 2> displayModeDetail{};

  // Its own state, changed by the commands it accepts.
  std::uint32_t direction = 0;
  std::uint32_t syncMode = 0;
  DisplayMode displayMode = DisplayMode::Image;
  unsigned imagePosition = 0;
  std::vector<std::uint8_t> lastHostMessage;

  ReplyFault replyFault = ReplyFault::None;
  // This reply (0x15 or 0x53) never comes, while the other one does; 0: both come.
  std::uint8_t lostReply = 0;
  // The k-th data report of a transfer (from 1) fails to write; 0: none fails.
  unsigned failDataReportAt = 0;

  // Files stored whole, by device file name; how many stores and how many broken transfers
  // the panel has seen.
  std::map<std::string, std::vector<std::uint8_t>> storage;
  unsigned storedFiles = 0;
  unsigned brokenTransfers = 0;

  // Not owned; none keeps the panel in memory only.
  PanelStore* store = nullptr;

 private:
  struct Transfer {
    std::string name;
    std::uint32_t size = 0;
    bool started = false;
    bool overflowed = false;
    unsigned reports = 0;
    std::vector<std::uint8_t> bytes;
  };

  void Reply(std::uint8_t number, const std::uint8_t* payload, std::uint32_t length);
  // Carries out one command; false only when the store failed to keep a file.
  bool Take(const std::uint8_t* frame);
  void StateChanged() { changed_ = true; }
  bool EndTransfer();

  std::optional<panel::ReplyFrame> pending_;
  std::optional<panel::ReplyFrame> previous_;
  std::optional<Transfer> transfer_;
  bool changed_ = false;
};

// Attaches a panel with these IDs at the end of the bus: this one, or a new one.
struct AttachedPanel {
  std::size_t index;
  std::shared_ptr<PanelDevice> panel;
};
AttachedPanel AttachPanel(std::uint16_t vendorId = 0x7E1A, std::uint16_t productId = 0x3C52,
                          std::shared_ptr<PanelDevice> device = nullptr);

}  // namespace sim
