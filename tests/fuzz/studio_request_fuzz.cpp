// klavctl studio's request handling as a browser or a hostile page may send it: the request's
// method, path, Host, Origin, Cookie, query token and declared length, then a body that is a
// configuration's text edited as the page asks. A request the rules allow carries the token
// and the loopback and stays within its bound; a name they take stays inside the folder; an edit
// that succeeds leaves TOML with the numbers asked for, and one that fails leaves the text.
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "fuzz_input.h"
#include "studio/config_edit.h"
#include "studio/request_rules.h"

namespace {

constexpr int kPort = 8123;
constexpr std::size_t kFields = 7;

std::string_view Text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The request's fields, each ended by a zero byte.
std::vector<std::string> Fields(fuzz::Input& input) {
  std::vector<std::string> fields;
  while (fields.size() < kFields) {
    std::string field;
    while (input.Left() > 0) {
      char c = static_cast<char>(input.U8());
      if (c == '\0') break;
      field += c;
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

void CheckRules(const std::vector<std::string>& f, std::uint32_t length) {
  const studio::Rules rules{"0123456789abcdef", kPort};
  studio::RequestView view;
  view.method = f[0];
  view.path = f[1];
  view.host = f[2];
  view.origin = f[3];
  view.cookie = f[4];
  view.queryToken = f[5];
  if (length & 1) view.contentLength = length >> 1;
  view.chunked = (length & 2) != 0;
  int verdict = studio::Verdict(view, rules);
  if (verdict == studio::kAllowed) {
    fuzz::Require(studio::LoopbackHost(view.host, kPort), "allowed without the loopback's Host");
    fuzz::Require(studio::SameToken(studio::CarriedToken(view, kPort), rules.token),
                  "allowed without the token");
    std::optional<std::uint64_t> limit = studio::BodyLimit(view.method, view.path);
    fuzz::Require(limit && view.contentLength.value_or(0) <= *limit && !view.chunked,
                  "allowed past the body's bound");
    fuzz::Require(view.method == "GET" || view.origin.starts_with("http://"),
                  "a change allowed without the studio's Origin");
  }
  const std::string& name = f[6];
  if (studio::PlainRelativeName(name)) {
    fuzz::Require(name.front() != '/' && name.find('\\') == std::string::npos &&
                      name.find(':') == std::string::npos,
                  "a plain name that is absolute or has a drive");
    fuzz::Require(("/" + name + "/").find("/../") == std::string::npos,
                  "a plain name that climbs out");
  }
}

void CheckEdit(std::string_view text, std::uint8_t op, std::uint32_t number) {
  const std::size_t page = op >> 4 & 3, widget = op >> 6;
  const auto value = static_cast<std::int32_t>(number);
  studio::EditResult result;
  if ((op & 3) == 0) {
    result = studio::SetWidgetNumbers(text, page, widget, {{"x", value}, {"height", value / 2}});
  } else if ((op & 3) == 1) {
    result = studio::SetDirection(text, static_cast<int>(number % 4) * 90);
  } else {
    result = studio::AddWidget(text, page, {{"type", "\"bar\""}, {"x", std::to_string(value)}});
  }
  if (!result.error.empty()) {
    fuzz::Require(result.text == text, "a failed edit changed the text");
    return;
  }
  toml::table root;
  try {
    root = toml::parse(result.text);
  } catch (const toml::parse_error&) {
    fuzz::Require(false, "an edit left text that is no TOML");
  }
  if ((op & 3) == 0) {
    const toml::node* x = root["page"][page]["widget"][widget]["x"].node();
    fuzz::Require(x && x->value<std::int64_t>() == value, "the edited x is not the one asked for");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  std::uint32_t length = input.U32();
  std::uint8_t op = input.U8();
  std::uint32_t number = input.U32();
  std::vector<std::string> fields = Fields(input);
  CheckRules(fields, length);
  std::string_view body = Text(input.Rest());
  if (body.size() <= studio::kMaxConfigBody) CheckEdit(body, op, number);
  for (std::size_t line = 0; line < 3; ++line)
    fuzz::Require(studio::OffsetOf(body, line + 1, number % 64 + 1) <= body.size() ||
                      studio::OffsetOf(body, line + 1, number % 64 + 1) == std::string_view::npos,
                  "an offset past the text");
  return 0;
}
