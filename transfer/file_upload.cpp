// The upload sequence, and the reading of the file it sends.
#include "transfer/file_upload.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "hid/platform.h"
#include "panel/frame.h"
#include "panel/transport.h"
#include "panel/wire.h"

namespace transfer {

using namespace platform;
using panel::kDataPerReport;
using panel::kDataReportId;
using panel::kDataReportSize;
using panel::kFileHeaderNameOffset;

namespace {

constexpr DWORD kPauseAfterCommandMs = 1;

int SendEmptyCommand(panel::PanelState& state, std::uint8_t number, std::uint32_t length) {
  const std::uint8_t payload[panel::kMaxPayload] = {};
  return panel::SendCommand(state, number, length, payload, sizeof payload);
}

bool WriteDataReport(const panel::PanelState& state,
                     const std::array<std::uint8_t, kDataReportSize>& report) {
  HANDLE device = state.handle;
  if (device == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  return WriteFile(device, report.data(), kDataReportSize, &written, nullptr) == 1;
}

// Each ReadFile asks for at most this much, so that a count never nears DWORD's limit.
constexpr DWORD kReadChunk = 1u << 20;

// The file of a path read, closed on every road.
class OpenedFile {
 public:
  explicit OpenedFile(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  ~OpenedFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE Handle() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

std::uint8_t* ReadWholeFile(const std::string& path, std::uint32_t& size) {
  // A path cut short by a zero byte would name another file.
  if (path.find('\0') != std::string::npos) return nullptr;
  OpenedFile file(path);
  if (file.Handle() == INVALID_HANDLE_VALUE || GetFileType(file.Handle()) != FILE_TYPE_DISK)
    return nullptr;
  LARGE_INTEGER end{};
  // The size travels in 32 bits; a larger file, or one whose size is unknown, is refused.
  if (!GetFileSizeEx(file.Handle(), &end) || end.QuadPart < 0 ||
      end.QuadPart > std::int64_t{std::numeric_limits<std::uint32_t>::max()})
    return nullptr;
  auto length = static_cast<std::uint32_t>(end.QuadPart);
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[length]);
  if (!buffer) return nullptr;
  // A file that grew since its size was taken is read up to that size; a shorter one fails.
  for (std::uint32_t done = 0; done < length;) {
    DWORD got = 0;
    DWORD ask = std::min<DWORD>(length - done, kReadChunk);
    if (!ReadFile(file.Handle(), buffer.get() + done, ask, &got, nullptr) || got == 0 || got > ask)
      return nullptr;
    done += got;
  }
  size = length;
  return buffer.release();
}

int SendFileHeader(panel::PanelState& state, std::uint32_t size, std::string_view name) {
  if (name.size() > panel::kMaxDeviceFileName) return 0;
  std::uint8_t payload[panel::kMaxPayload] = {};
  panel::WriteLe32(payload, size);
  std::memcpy(payload + kFileHeaderNameOffset, name.data(), name.size());
  return panel::SendCommand(state, panel::kCommandFileHeader,
                            static_cast<std::uint32_t>(name.size() + kFileHeaderNameOffset),
                            payload, sizeof payload);
}

int StreamFile(panel::PanelState& state, std::string_view name, const std::uint8_t* data,
               std::uint32_t size) {
  int header = SendFileHeader(state, size, name);
  Sleep(kPauseAfterCommandMs);
  if (!header) return 0;

  bool ok = SendEmptyCommand(state, panel::kCommandTransferStart, size) == 1;
  std::array<std::uint8_t, kDataReportSize> report;
  report[0] = kDataReportId;
  // The test follows each write, so a failed start still lets one data report out.
  for (std::uint32_t offset = 0; offset < size;) {
    std::size_t chunk = std::min<std::size_t>(size - offset, kDataPerReport);
    std::memcpy(&report[1], data + offset, chunk);
    // Only the last report is short; its tail goes out as zeros.
    std::fill(report.begin() + 1 + chunk, report.end(), std::uint8_t{0});
    offset += static_cast<std::uint32_t>(chunk);
    bool written = WriteDataReport(state, report);
    ok = ok && written;
    if (!ok) break;
  }
  // The panel stores the file only on the end: without it nothing arrived.
  bool ended = SendEmptyCommand(state, panel::kCommandTransferEnd, 0) == 1;
  Sleep(kPauseAfterCommandMs);
  return ok && ended ? 1 : 0;
}

int UploadFileFrom(panel::PanelState& state, const std::string& path, std::string_view name) {
  std::uint32_t size = 0;
  std::unique_ptr<std::uint8_t[]> buffer(ReadWholeFile(path, size));
  if (!buffer) return 0;
  return StreamFile(state, name, buffer.get(), size) & 1;
}

}  // namespace transfer
