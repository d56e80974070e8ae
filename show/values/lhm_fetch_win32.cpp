// data.json over plain HTTP through the system's WinHTTP: bounded in time and size, since a
// frame is drawn after it.
#include <windows.h>

#include <winhttp.h>

#include <vector>

#include "show/values/lhm_data.h"

namespace show {

namespace {

// 4 MiB, counted over the body's chunks as they arrive.
constexpr std::size_t kMostBytes = 4 << 20;
// These limits are in milliseconds and apply to separate phases, so a slow exchange can take
// longer than any one of them. kTransferMs serves for sending and for receiving alike.
constexpr int kResolveMs = 200;
constexpr int kConnectMs = 200;
constexpr int kTransferMs = 500;
constexpr DWORD kOk = 200;

// Owns one WinHTTP handle and closes it on every way out. It can't be copied, since two owners
// would close the same handle twice; it may hold null, so callers test get() after each opening.
class Internet {
 public:
  explicit Internet(HINTERNET handle) : handle_(handle) {}
  ~Internet() {
    if (handle_) WinHttpCloseHandle(handle_);
  }
  Internet(const Internet&) = delete;
  Internet& operator=(const Internet&) = delete;
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_;
};

std::wstring Wide(const std::string& text) {
  // The first call only measures, the second converts into the buffer. The size is passed
  // explicitly, so no terminator is counted; a failed measurement gives 0 and an empty string.
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

}  // namespace

std::optional<std::string> FetchLhmData(const std::string& url) {
  std::wstring address = Wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 with a null pointer asks WinHttpCrackUrl to point into `address` instead of
  // copying. The parts therefore have no terminator of their own and are copied below by their
  // lengths, while `address` is still alive.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(address.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTP) {
    return std::nullopt;
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The extra info is the query, which the request expects joined to the path. A URL of just a
  // host has neither and asks for "/".
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  // Session, connection and request are declared in this order so that they are closed in reverse,
  // each before the handle it was opened from.
  Internet session(WinHttpOpen(L"klavctl", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session.get() ||
      !WinHttpSetTimeouts(session.get(), kResolveMs, kConnectMs, kTransferMs, kTransferMs)) {
    return std::nullopt;
  }
  Internet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection.get()) return std::nullopt;
  Internet request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0));
  if (!request.get() ||
      !WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                          0, 0, 0) ||
      !WinHttpReceiveResponse(request.get(), nullptr)) {
    return std::nullopt;
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  // The number flag has the status written into the DWORD as a number instead of as text.
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) ||
      status != kOk) {
    return std::nullopt;
  }
  std::string body;
  std::vector<char> chunk(64 * 1024);
  // A read of 0 bytes marks the end of the body. An error midway discards what has arrived, since
  // a truncated tree would not parse.
  for (;;) {
    DWORD read = 0;
    if (!WinHttpReadData(request.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read)) {
      return std::nullopt;
    }
    if (read == 0) return body;
    // Checked before appending, so the body never grows past the limit; one of exactly 4 MiB still
    // passes.
    if (body.size() + read > kMostBytes) return std::nullopt;
    body.append(chunk.data(), read);
  }
}

}  // namespace show
