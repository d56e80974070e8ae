/*
 * Decides whether a request may be handled, judging only the text it carries, and makes the token
 * that requests must show. Verdict checks the host, then the token, the route, the origin and the
 * size of the body, and the first check that fails gives the status, so a caller without the token
 * cannot learn which routes exist. The routes and the bodies they take stand in one table, which
 * BodyLimit reads through FindRoute. The checks of file names stand apart from Verdict and serve
 * names that a request gives.
 */
#include "studio/request_rules.h"

#include <random>

namespace studio {

namespace {

enum class Body { None, Config, Picture, Clip };

struct Route {
  std::string_view method;
  std::string_view path;
  Body body;
};

// Every route with the body it takes: the reads take none, the changes take a bounded one.
constexpr Route kRoutes[] = {
    {"GET", kPathPage, Body::None},    {"GET", kPathState, Body::None},
    {"GET", kPathFrame, Body::None},   {"GET", kPathValues, Body::None},
    {"GET", kPathLayouts, Body::None}, {"POST", kPathSave, Body::Config},
    {"POST", kPathEdit, Body::Config}, {"POST", kPathPicture, Body::Picture},
    {"POST", kPathClip, Body::Clip},
};

constexpr std::size_t kTokenBytes = 24;

// A GET below the asset prefix counts as a route whether or not such an asset exists; the server
// looks that up later. Its answer points to a static because the pointer outlives the call.
const Route* FindRoute(std::string_view method, std::string_view path) {
  if (method == "GET" && path.starts_with(kAssetPrefix)) {
    static constexpr Route kAsset{"GET", kAssetPrefix, Body::None};
    return &kAsset;
  }
  for (const Route& route : kRoutes)
    if (route.method == method && route.path == path) return &route;
  return nullptr;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The loopback's names as a browser writes them in Host and Origin.
bool LoopbackName(std::string_view name) {
  return name == "127.0.0.1" || name == "[::1]" || name == "localhost";
}

bool ChangesSomething(std::string_view method) {
  return method != "GET" && method != "HEAD";
}

}  // namespace

bool SameToken(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // XOR leaves a bit wherever two bytes differ and OR keeps it, so the loop runs on after a
  // difference. Leaving early would show in the time taken how many leading bytes were right.
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

bool LoopbackHost(std::string_view host, int port) {
  // The last colon is the one that counts, since an IPv6 name has its own: "[::1]:8123" splits
  // into "[::1]" and "8123". A host without a port is refused.
  std::size_t colon = host.rfind(':');
  if (colon == std::string_view::npos) return false;
  return LoopbackName(host.substr(0, colon)) && host.substr(colon + 1) == std::to_string(port);
}

std::string CookieName(int port) {
  return kTokenName + std::to_string(port);
}

// The result views the request's text and must not outlive it. On the page's path a query token
// wins over the cookie; on other paths it is ignored. With port 8123 the cookies "a=1;
// klav_studio_8123=ab" give "ab".
std::string_view CarriedToken(const RequestView& request, int port) {
  if (request.path == kPathPage && !request.queryToken.empty()) return request.queryToken;
  const std::string name = CookieName(port);
  std::string_view cookies = request.cookie;
  while (!cookies.empty()) {
    std::size_t end = cookies.find(';');
    std::string_view pair = Trimmed(cookies.substr(0, end));
    std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name)
      return pair.substr(equals + 1);
    if (end == std::string_view::npos) break;
    cookies.remove_prefix(end + 1);
  }
  return {};
}

std::optional<std::uint64_t> BodyLimit(std::string_view method, std::string_view path) {
  const Route* route = FindRoute(method, path);
  if (!route) return std::nullopt;
  switch (route->body) {
    case Body::None:
      return 0;
    case Body::Config:
      return kMaxConfigBody;
    case Body::Picture:
      return kMaxPictureBody;
    case Body::Clip:
      return kMaxClipBody;
  }
  return std::nullopt;
}

int Verdict(const RequestView& request, const Rules& rules) {
  if (!LoopbackHost(request.host, rules.port)) return kForbidden;
  if (rules.token.empty() || !SameToken(CarriedToken(request, rules.port), rules.token))
    return kForbidden;
  std::optional<std::uint64_t> limit = BodyLimit(request.method, request.path);
  if (!limit) return kNotFound;
  if (ChangesSomething(request.method)) {
    std::string_view origin = request.origin;
    constexpr std::string_view kScheme = "http://";
    if (!origin.starts_with(kScheme)) return kForbidden;
    origin.remove_prefix(kScheme.size());
    if (!LoopbackHost(origin, rules.port)) return kForbidden;
  }
  // A body of unknown length could outgrow any bound before it is known to.
  if (request.chunked) return *limit > 0 ? kLengthRequired : kTooLarge;
  // A request that declares no length counts as 0. A length that ViewOf could not read arrives as
  // the largest number and fails here.
  if (request.contentLength.value_or(0) > *limit) return kTooLarge;
  return kAllowed;
}

bool PlainRelativeName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  std::size_t start = 0;
  while (true) {
    std::size_t end = name.find('/', start);
    std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
    // An empty part comes from "a//b" or from a slash at the end, as in "a/". Refusing it here
    // also guarantees that back() below has a character to read.
    if (part.empty() || part == "." || part == "..") return false;
    // A drive, a stream, Windows' other separator and names Windows would trim or refuse.
    for (char c : part)
      if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == ':' || c == '*' || c == '?' ||
          c == '"' || c == '<' || c == '>' || c == '|')
        return false;
    if (part.back() == '.' || part.back() == ' ') return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool PlainFileName(std::string_view name) {
  return PlainRelativeName(name) && name.find('/') == std::string_view::npos;
}

std::string NewToken() {
  std::random_device device;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (std::size_t i = 0; i < kTokenBytes; ++i) {
    // Two digits for a byte, the high half first: 0xA7 becomes "a7", and 24 bytes make 48 digits.
    auto byte = static_cast<unsigned>(device()) & 0xFF;
    token += kDigits[byte >> 4];
    token += kDigits[byte & 0xF];
  }
  return token;
}

}  // namespace studio
