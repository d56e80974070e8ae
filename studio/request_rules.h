// What a request to the studio must show before it is handled: the loopback in its Host header
// (a page under another name that points at 127.0.0.1 is refused), the token, an Origin of the
// studio itself for every request that changes something, and a body within its route's bound.
// Plain functions of the request's text, so that the fuzz target reaches all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace studio {

// The statuses of a refusal.
constexpr int kAllowed = 0;
constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kLengthRequired = 411;
constexpr int kTooLarge = 413;

constexpr std::uint64_t kMaxConfigBody = 1u << 20;
constexpr std::uint64_t kMaxPictureBody = 64u << 20;
// A clip is kept as its source and converted by the loop as upload converts it, which reads
// sources of any size; the studio holds a body in memory, so a clip takes a picture's bound.
constexpr std::uint64_t kMaxClipBody = kMaxPictureBody;

// The start of the name of the cookie that carries the token (the port follows, since a
// browser keeps one set of cookies for every port of a host), and the first URL's parameter.
inline constexpr char kTokenName[] = "klav_studio_";
inline constexpr char kTokenQuery[] = "token";
inline constexpr char kAssetPrefix[] = "/assets/";

// The studio's routes: the page, its state (the frame's number, the widgets' boxes, the panel),
// the frame, the values, the built-in layouts; a save, an edit of the text, a picture, a clip.
inline constexpr char kPathPage[] = "/";
inline constexpr char kPathState[] = "/api/state";
inline constexpr char kPathFrame[] = "/api/frame.png";
inline constexpr char kPathValues[] = "/api/values";
inline constexpr char kPathLayouts[] = "/api/layouts";
inline constexpr char kPathSave[] = "/api/save";
inline constexpr char kPathEdit[] = "/api/edit";
inline constexpr char kPathPicture[] = "/api/picture";
inline constexpr char kPathClip[] = "/api/clip";

struct RequestView {
  std::string_view method;
  std::string_view path;
  std::string_view host;
  // Empty when the request has none.
  std::string_view origin;
  std::string_view cookie;
  // The token of the URL's query, which only the page itself may carry.
  std::string_view queryToken;
  // The declared length of the body; none when the request declared none.
  std::optional<std::uint64_t> contentLength;
  bool chunked = false;
};

struct Rules {
  std::string token;
  int port = 0;
};

// kAllowed, or the status the request is refused with.
int Verdict(const RequestView& request, const Rules& rules);

// The name of the token's cookie for the studio on `port`.
std::string CookieName(int port);

// The token a request carries in its cookie for `port`, or in the page's query; empty when none.
std::string_view CarriedToken(const RequestView& request, int port);

// True when the two are equal; the time taken depends only on their lengths.
bool SameToken(std::string_view a, std::string_view b);

// 127.0.0.1, ::1 or localhost with the studio's port.
bool LoopbackHost(std::string_view host, int port);

// The largest body a route takes, or none for a route the studio does not have.
std::optional<std::uint64_t> BodyLimit(std::string_view method, std::string_view path);

// A file name inside the configuration's folder as a request may give it: relative, of plain
// parts separated by '/', none of them "." or "..", with no drive, stream or control character.
bool PlainRelativeName(std::string_view name);
// A plain name of one part: a file right inside the folder.
bool PlainFileName(std::string_view name);

// A fresh token from the system's random generator.
std::string NewToken();

}  // namespace studio
