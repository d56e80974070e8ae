// Control side of the simulated platform: the virtual HID bus, its faults and its call log.
//
// The bus implements the platform seam (hid/platform.h). Tests and tools attach devices here,
// make calls fail, and read back in order every platform call the library made: that log is
// what a real panel and a real system would have seen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hid/platform.h"

namespace sim {

enum class Op {
  GetHidGuid,
  GetClassDevs,
  EnumInterfaces,
  GetInterfaceDetail,
  DestroyList,
  CreateFile,
  GetAttributes,
  SetOutputReport,
  GetInputReport,
  GetFeature,
  SetFeature,
  FlushQueue,
  GetManufacturerString,
  GetProductString,
  GetSerialNumberString,
  ReadFile,
  WriteFile,
  GetOverlappedResult,
  CancelIo,
  CloseHandle,
  CreateEvent,
  WaitForSingleObject,
  ResetEvent,
  Sleep,
  CreateFileA,
  GetFileType,
  GetFileSizeEx,
};

const char* OpName(Op op);

// One platform call as the library made it. The meaning of a..d follows the Win32 argument
// order of the operation: CreateFile (access, share, creation, flags), EnumInterfaces (index),
// report and transfer calls (length), WaitForSingleObject (milliseconds), Sleep (milliseconds),
// GetOverlappedResult (wait flag). `data` holds the bytes a report or write carried out.
struct Call {
  explicit Call(Op op_, platform::HANDLE handle_ = nullptr) : op(op_), handle(handle_) {}
  Op op;
  platform::HANDLE handle = nullptr;
  std::uint32_t a = 0, b = 0, c = 0, d = 0;
  std::u16string path;
  std::vector<std::uint8_t> data;
  std::int64_t result = 0;
};

// What sits behind an interface. The defaults answer like a device that has no such report.
class Device {
 public:
  virtual ~Device() = default;
  virtual bool SetOutputReport(std::span<const std::uint8_t> report);
  virtual bool GetInputReport(std::span<std::uint8_t> report);
  virtual bool GetFeature(std::span<std::uint8_t> report);
  virtual bool SetFeature(std::span<const std::uint8_t> report);
  virtual bool Write(std::span<const std::uint8_t> data);
  // Next queued input report for a read, or nothing when the device has sent none.
  virtual std::optional<std::vector<std::uint8_t>> TakeInput();
  virtual void FlushInput();
  // The host closed the last handle it had open on the device: it has stopped using it.
  virtual void Released() {}
  virtual std::u16string Manufacturer() const { return u"Simulated"; }
  virtual std::u16string Product() const { return u"HID device"; }
  virtual std::u16string SerialNumber() const { return u"0001"; }
};

// A plain HID device: keeps what it is sent, answers features from a fixed report and reads
// from a queue of input reports that a test fills.
class HidDevice : public Device {
 public:
  bool SetOutputReport(std::span<const std::uint8_t> report) override;
  bool GetInputReport(std::span<std::uint8_t> report) override;
  bool GetFeature(std::span<std::uint8_t> report) override;
  bool SetFeature(std::span<const std::uint8_t> report) override;
  bool Write(std::span<const std::uint8_t> data) override;
  std::optional<std::vector<std::uint8_t>> TakeInput() override;
  void FlushInput() override;

  void QueueInput(std::vector<std::uint8_t> report);
  std::size_t QueuedInputs() const { return inputs_.size(); }

 private:
  std::vector<std::vector<std::uint8_t>> inputs_;
  std::vector<std::uint8_t> feature_;
};

// Where a detail fetch of an interface goes wrong.
enum class DetailFault { None, SizeUnknown, FetchFails };

struct Interface {
  std::u16string path;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t version = 0x0100;
  std::shared_ptr<Device> device;
  DetailFault detailFault = DetailFault::None;
  // An open that asks for any of these access bits is refused.
  platform::DWORD refusedAccess = 0;
  bool attributesFail = false;
  // Overlapped writes never finish until cancelled.
  bool stalls = false;
};

// "\\?\hid#vid_vvvv&pid_pppp&mi_ii&colcc#..." with the interface and collection fields present
// only when given, in the platform's usual lower-case layout.
std::u16string MakePath(std::uint16_t vendorId, std::uint16_t productId,
                        std::optional<unsigned> interfaceNumber = std::nullopt,
                        std::optional<unsigned> collection = std::nullopt);

// Empties the bus, the log, the faults and the handle table, and brings time and logging back to
// their defaults. Events survive, not signalled: the library makes its two at load and keeps
// them for the life of the process.
void Reset();

// Attaches an interface; returns its index: the slot of a detached interface that nothing refers
// to any more, or a new one at the end of the bus. Opens find it by its path, which stays as
// attached. Attach and Detach may run while other threads call the platform.
std::size_t Attach(Interface interface);
// Unplugs the interface: later lists leave it out, opening its path fails, calls on its open
// handles fail and its transfers in flight end with an error. Its handles stay to be closed.
void Detach(std::size_t index);
// Attaches a plain HID device whose path is made from its numbers.
std::size_t AttachHid(std::uint16_t vendorId, std::uint16_t productId,
                      std::optional<unsigned> interfaceNumber = 0,
                      std::optional<unsigned> collection = std::nullopt);
// Not while other threads attach: the reference lasts until the bus grows.
Interface& InterfaceAt(std::size_t index);
// Changes the IDs the attributes query reports, as if another device took the interface's place.
void SetReportedIds(std::size_t index, std::uint16_t vendorId, std::uint16_t productId);

// The next `times` calls of `op` fail with the operation's failure value, or with `answer`.
void FailNext(Op op, int times = 1);
void AnswerNext(Op op, std::int64_t answer, int times = 1);
// Numbered from 0 at the next call, in the order calls reach the bus (the log's order): that
// call fails once, or with `onward` it and every later call fail, as when the device is pulled
// out at that point. Calls without a failure value (Sleep, HidD_GetHidGuid) are numbered but
// go on.
void FailCallAt(std::size_t number, bool onward = false);
// Drops every fault still pending, by operation and by number; the bus stays as it is.
void ClearFaults();

// Runs `work` holding the bus, as one platform call would, unless another thread holds it now:
// then `work` does not run and the answer is false. A process that is ending may have stopped
// that thread inside a call, so this never waits.
bool TryOnBus(const std::function<void()>& work);

// Handles opened on the bus (files, lists) and not closed yet.
std::vector<platform::HANDLE> OpenFiles();
std::size_t OpenLists();
// Overlapped transfers that have started and not completed.
std::size_t PendingTransfers();
// True while the event is signalled; false for a handle that is no event.
bool EventSignalled(platform::HANDLE event);
// Completes a pending overlapped read on the interface with this report, or queues it.
void SendInput(std::size_t index, std::vector<std::uint8_t> report);

// Off, calls are not recorded: a long-running host or a benchmark keeps no growing log.
void SetLogging(bool on);
const std::vector<Call>& Log();
std::vector<Call> Calls(Op op);
void ClearLog();

// With real time on, Sleep pauses the calling thread and the performance counter follows the
// monotonic clock. Off (the default for tests), time is virtual: Sleep only advances it.
void SetRealTime(bool on);
// Each Sleep returns this many microseconds early in virtual time, as a coarse or hurried
// platform sleep may.
void SetSleepShortfall(std::uint32_t microseconds);
// Milliseconds of virtual time passed in Sleep and waits since the last Reset.
std::uint64_t ElapsedMs();

}  // namespace sim
