/*
 * Sends finished bytes to an open panel as one picture or video and reports size and time. The
 * limit is checked before the mode is touched, so a refused upload leaves the panel as it was.
 */
#include "tools/send.h"

#include <chrono>
#include <cstdio>

#include "tools/messages.h"
#include "tools/panel_modes.h"

namespace tools {

bool FitsLimit(const std::string& what, std::uintmax_t size, std::int32_t limit) {
  // The sign is tested before the cast, which would turn -1 into a huge limit. A negative limit
  // refuses even 0 bytes.
  if (limit >= 0 && size <= static_cast<std::uintmax_t>(limit)) return true;
  FailWith(what + " is " + Counted(size, "byte") + ", more than the panel takes (" +
           Counted(limit < 0 ? 0 : static_cast<std::uintmax_t>(limit), "byte") + ")");
  return false;
}

int SendToPanel(const Session& session, const std::string& what,
                const std::vector<std::uint8_t>& bytes, bool video, std::int32_t limit,
                double preparingSeconds) {
  if (!FitsLimit(what, bytes.size(), limit)) return kExitFailure;
  if (int status = EnsureDynamicMode(session); status != kExitSuccess) return status;
  // Nothing is lost in the cast: FitsLimit has held the size to a non-negative 32-bit limit.
  auto size = static_cast<std::uint32_t>(bytes.size());
  // Started after the mode switch, so that is not counted as sending.
  auto start = std::chrono::steady_clock::now();
  ErrorCode code =
      video ? Answered("KLAV_UploadVideo_Dynamic",
                       session.api.KLAV_UploadVideo_Dynamic(bytes.data(), size, kDevice))
            : Answered("KLAV_UploadImage_Dynamic",
                       session.api.KLAV_UploadImage_Dynamic(bytes.data(), size, kDevice));
  std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  if (code != Success) return Fail(session, code);
  // No rate: the panel's fixed pause after each transfer would dominate it for small files.
  char times[96];
  // 1.5 s of converting and 0.75 s of sending print as "2.25 s (1.50 s converting, 0.75 s
  // sending)".
  if (preparingSeconds > 0)
    std::snprintf(times, sizeof times, "%.2f s (%.2f s %s, %.2f s sending)",
                  preparingSeconds + taken.count(), preparingSeconds,
                  video ? "converting" : "preparing", taken.count());
  else
    std::snprintf(times, sizeof times, "%.2f s", taken.count());
  Say("uploaded " + what + ": " + Counted(size, "byte") + " in " + times);
  return kExitSuccess;
}

}  // namespace tools
