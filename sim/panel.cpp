/*
 * Turns HID reports into panel commands and keeps the reply and the file transfer that span
 * several calls. An output report is checked, wrapped in the store's Begin and End when a store is
 * set, and carried out by Take; a query leaves one reply in pending_ for the next input fetch. A
 * file arrives as a header command, a start command, data reports through Write and an end
 * command, with transfer_ holding the progress between them. EndTransfer alone decides whether the
 * bytes count as a whole file.
 */
#include "sim/panel.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "panel/frame.h"
#include "panel/wire.h"

namespace sim {
namespace {

using namespace panel;

constexpr std::size_t kSyncSuffixOffset = kSyncModeDigits + 2;
// The minus 1 leaves out the terminating NUL, which a message need not carry after the suffix.
constexpr std::size_t kSyncTextLength = sizeof kSyncModeTemplate - 1;

bool IsDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

// "55AASETSYNCMODE##5AA5": the mode it sets, or nothing for any other message.
std::optional<std::uint32_t> SyncModeOf(const std::uint8_t* payload) {
  const std::uint8_t* digits = payload + kSyncModeDigits;
  if (std::memcmp(payload, kSyncModeTemplate, kSyncModeDigits) != 0) return std::nullopt;
  if (!IsDigit(digits[0]) || !IsDigit(digits[1])) return std::nullopt;
  if (std::memcmp(payload + kSyncSuffixOffset, kSyncModeTemplate + kSyncSuffixOffset,
                  kSyncTextLength - kSyncSuffixOffset) != 0)
    return std::nullopt;
  // The digits '0' and '7' give 0 * 10 + 7 = 7, so the result lies between 0 and 99.
  return (digits[0] - '0') * 10u + (digits[1] - '0');
}

}  // namespace

void PanelDevice::Reply(std::uint8_t number, const std::uint8_t* payload, std::uint32_t length) {
  if (number == lostReply) {
    // Dropping the pending reply too keeps the next fetch from returning an older answer in place
    // of the lost one.
    pending_.reset();
    return;
  }
  // Zero-filled, so the bytes behind a short payload are zero.
  ReplyFrame reply{};
  reply[0] = kMagic0;
  reply[1] = kMagic1;
  reply[kNumberOffset] = number;
  WriteLe32(&reply[kLengthOffset], length);
  std::memcpy(&reply[kPayloadOffset], payload, length);
  switch (replyFault) {
    case ReplyFault::WrongMagic:
      reply[0] = 0x6C;
      break;
    case ReplyFault::WrongNumber:
      reply[kNumberOffset] = static_cast<std::uint8_t>(number + 1);
      break;
    case ReplyFault::LongLength:
      WriteLe32(&reply[kLengthOffset], length + 1);
      break;
    case ReplyFault::ShortLength:
      WriteLe32(&reply[kLengthOffset], length - 1);
      break;
    case ReplyFault::ShiftedMagic:
      // The ranges overlap, hence memmove; the frame's last byte falls off the end.
      std::memmove(&reply[1], &reply[0], reply.size() - 1);
      reply[0] = kCommandReportId;
      break;
    default:
      break;
  }
  // The first reply has no predecessor and goes out as built. previous_ is not updated here, so
  // replies A, B, C under this fault arrive as A, A, A.
  if (replyFault == ReplyFault::Stale && previous_) {
    pending_ = previous_;
    return;
  }
  previous_ = reply;
  pending_ = reply;
}

// The device's calls run inside the library's exports: a command that runs out of memory fails
// like one the panel did not take.
bool PanelDevice::SetOutputReport(std::span<const std::uint8_t> report) try {
  if (report.size() != kReportSize || report[0] != kCommandReportId || report[1] != kMagic0 ||
      report[2] != kMagic1)
    return false;
  const std::uint8_t* frame = report.data() + 1;
  if (!store) return Take(frame);
  // A failed Begin returns without End, so a store must hold no lock when it answers false.
  if (!store->Begin(*this)) return false;
  changed_ = false;
  bool taken = false;
  // An exception is caught here, not by the outer handler, so that End still runs and can release
  // what Begin took.
  try {
    taken = Take(frame);
  } catch (const std::exception&) {
    taken = false;
  }
  // End stands on the left of && because it must run even when the command was not taken.
  return store->End(*this, changed_) && taken;
} catch (const std::exception&) {
  return false;
}

bool PanelDevice::Take(const std::uint8_t* frame) {
  std::uint8_t command = frame[kNumberOffset];
  std::uint32_t length = ReadLe32(frame + kLengthOffset);
  const std::uint8_t* payload = frame + kPayloadOffset;

  switch (command) {
    case kCommandDeviceInfo: {
      std::uint8_t words[kDeviceInfoLength];
      DeviceInfo values{};
      values[kInfoWord] = infoWord;
      values[kWord1] = word1;
      values[kDirectionWord] = direction;
      values[kWord3] = word3;
      values[kSyncModeWord] = syncMode;
      for (std::size_t i = 0; i < kDeviceInfoWords; ++i) WriteLe32(words + 4 * i, values[i]);
      Reply(kReplyDeviceInfo, words, kDeviceInfoLength);
      break;
    }
    case kCommandDisplayMode: {
      std::uint8_t current =
          displayMode == DisplayMode::Dynamic ? kDynamicModeNumber : kImageModeNumber;
      std::uint8_t answer[kDisplayModeLength] = {};
      // The query names a mode in its first byte, and the answer is 1 when that mode is the
      // current one, otherwise 0.
      answer[0] = payload[0] == current ? 1 : 0;
      answer[1] = static_cast<std::uint8_t>(imagePosition);
      std::copy(displayModeDetail.begin(), displayModeDetail.end(), answer + 2);
      Reply(kReplyDisplayMode, answer, kDisplayModeLength);
      break;
    }
    case kCommandSetDirection: {
      std::uint32_t angle = ReadLe32(payload);
      // Any other angle leaves the direction as it was, yet the command still succeeds.
      if (angle == 0 || angle == 90 || angle == 180 || angle == 270) {
        direction = angle;
        StateChanged();
      }
      break;
    }
    case kCommandHostMessage:
      if (auto mode = SyncModeOf(payload))
        syncMode = *mode;
      else
        lastHostMessage.assign(payload, payload + kMaxPayload);
      StateChanged();
      break;
    case kCommandSwitchMode:
      if (payload[0] == kDynamicModeNumber) {
        displayMode = DisplayMode::Dynamic;
      } else if (payload[0] == kImageModeNumber) {
        displayMode = DisplayMode::Image;
        // The scan does not stop at a match: with positions 1 and 3 both marked, 3 wins. With none
        // marked, the earlier position stays.
        for (std::size_t p = 0; p < kImagePositions; ++p)
          if (payload[kImageSelectorOffset + p] == 0x01) imagePosition = static_cast<unsigned>(p);
      }
      StateChanged();
      break;
    case kCommandFileHeader: {
      // A header ends the transfer before it; one that the store cannot keep is dropped.
      EndTransfer();
      Transfer transfer;
      transfer.size = ReadLe32(payload);
      // The length is unsigned, so one below the name's offset would wrap to a huge value; it
      // gives an empty name instead. The next line keeps the name inside the payload.
      std::size_t nameLength = length >= kFileHeaderNameOffset ? length - kFileHeaderNameOffset : 0;
      nameLength = std::min(nameLength, kMaxPayload - kFileHeaderNameOffset);
      transfer.name.assign(reinterpret_cast<const char*>(payload + kFileHeaderNameOffset),
                           nameLength);
      transfer_ = std::move(transfer);
      break;
    }
    case kCommandTransferStart:
      // The start must repeat the size from the header. A mismatch is not refused here, but the
      // transfer then counts as broken at its end.
      if (transfer_) transfer_->started = length == transfer_->size;
      break;
    case kCommandTransferEnd:
      return EndTransfer();
    default:
      break;
  }
  return true;
}

bool PanelDevice::GetInputReport(std::span<std::uint8_t> report) {
  if (report.size() != kReportSize || report[0] != kCommandReportId) return false;
  // Under NoReply the reply stays pending and can be fetched once the fault is cleared.
  if (replyFault == ReplyFault::NoReply || !pending_) return false;
  std::copy(pending_->begin(), pending_->end(), report.begin());
  // A reply is handed out once; another fetch fails until a new query is answered.
  pending_.reset();
  return true;
}

bool PanelDevice::Write(std::span<const std::uint8_t> data) try {
  if (data.size() != kDataReportSize || data[0] != kDataReportId) return false;
  // Data outside a transfer is accepted and dropped.
  if (!transfer_) return true;
  Transfer& t = *transfer_;
  ++t.reports;
  // The failed report was already counted and its bytes are not kept. With 3 set here, the third
  // report fails and a repeat of it, now the fourth, is taken.
  if (failDataReportAt != 0 && t.reports == failDataReportAt) return false;
  // A data report does not say how full it is: the panel takes what the announced size leaves.
  std::size_t remaining = t.size - t.bytes.size();
  if (remaining == 0) {
    t.overflowed = true;
    return true;
  }
  // This cap keeps bytes.size() from passing size, so the subtraction above cannot wrap. With 100
  // bytes left, a fuller report gives only its first 100.
  std::size_t take = std::min(remaining, kDataPerReport);
  t.bytes.insert(t.bytes.end(), data.begin() + 1, data.begin() + 1 + take);
  return true;
} catch (const std::exception&) {
  return false;
}

bool PanelDevice::EndTransfer() {
  if (!transfer_) return true;
  Transfer& t = *transfer_;
  // A size of 0 passes too: with a matching start and no data report, an empty file is stored.
  if (t.started && !t.overflowed && t.bytes.size() == t.size) {
    // Kept on failure, so that a repeated end stores it again.
    if (store && !store->StoreFile(t.name, t.bytes)) return false;
    // The bytes are moved only after the store has taken them, since a repeated end needs them
    // intact.
    storage[t.name] = std::move(t.bytes);
    ++storedFiles;
  } else {
    ++brokenTransfers;
  }
  // This ends the life of t, so nothing may use it below.
  transfer_.reset();
  StateChanged();
  return true;
}

AttachedPanel AttachPanel(std::uint16_t vendorId, std::uint16_t productId,
                          std::shared_ptr<PanelDevice> device) {
  if (!device) device = std::make_shared<PanelDevice>();
  Interface interface;
  interface.path = MakePath(vendorId, productId, 0);
  interface.vendorId = vendorId;
  interface.productId = productId;
  // The bus and the caller share one device, so settings changed through the returned pointer act
  // on the attached panel.
  interface.device = device;
  return {Attach(std::move(interface)), device};
}

}  // namespace sim
