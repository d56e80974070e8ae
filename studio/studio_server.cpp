/*
 * Serves the studio's page and its JSON interface over HTTP on the loopback addresses. Bind must
 * come first, then Start, which sets up each bound server and gives it a listening thread, and
 * Stop ends them. A request passes Verdict before its route is looked up; then the handler either
 * answers from this code alone, as for assets, layouts and edits of the text, or asks the shared
 * Workspace for state, frames, values and saves. Handlers run on the threads of a BoundedPool, so
 * several may call the Workspace at once. An edit only returns the changed text to the page and
 * stores nothing.
 */
#include "studio/studio_server.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include <cpp-httplib/httplib.h>
#include <nlohmann/json.hpp>

#include "show/builtin_configs.h"
#include "show/config_schema.h"
#include "show/show_run.h"
#include "studio/assets.h"
#include "studio/config_edit.h"

namespace studio {

namespace {

using nlohmann::json;

// Connections served at once, and accepted ones that wait for a thread; past both the server
// accepts no more until one ends, and the system's queue holds the rest.
constexpr std::size_t kThreads = 12;
constexpr std::size_t kWaiting = 16;
// A client that sends or reads too slowly loses its connection after this long.
constexpr time_t kTimeoutSeconds = 5;
// A connection that is kept alive holds its thread between requests, so it is ended after this
// many and the thread goes to another.
constexpr std::size_t kRequestsPerConnection = 100;
// How long a page's question for the next frame waits at most; well within the time limits.
constexpr std::chrono::milliseconds kFrameWait{2000};

constexpr char kJson[] = "application/json";
// The name under which the page itself is found among the assets.
constexpr char kNoIndex[] = "index.html";

// A new blank page: one dashboard with nothing on it.
constexpr char kBlankPage[] =
    "# klavctl show: a blank page.\ninterval = 1.0\n\n[[page]]\nkind = \"dashboard\"\n"
    "background = \"#000000\"\n";

// The first box of a new widget of each type, by its name in show's schema; a type not named
// here starts at kFirstBox. A text is as large as its text.
struct FirstBox {
  std::string_view type;
  // Zero for both leaves width and height out of the new widget's text. For a line, width is its
  // length and height its thickness.
  int width, height;
};
constexpr FirstBox kFirstBoxes[] = {
    {"text", 0, 0},     {"bar", 120, 10}, {"gauge", 80, 80},
    {"graph", 120, 40}, {"rect", 60, 40}, {"line", 80, 2},
};
constexpr FirstBox kFirstBox{"", 80, 40};

// A widget type with what Edit needs to write one: the needed keys with their values already in
// TOML form, and the first box. The type only views the schema's name.
struct NewWidget {
  std::string_view type;
  std::vector<std::pair<std::string, std::string>> fields;
  int width, height;
};

// The widgets the glass offers to add: every type of show's schema whose needed keys have an
// example to start from (an image needs a file: it comes with a picture), with those examples.
const std::vector<NewWidget>& NewWidgets() {
  // Built on the first call and shared afterwards. The language makes this initialization happen
  // once even when several request threads arrive together.
  static const std::vector<NewWidget> kNew = [] {
    std::vector<NewWidget> list;
    for (const show::SchemaTable& table : show::WidgetTables()) {
      NewWidget widget{table.name, {}, kFirstBox.width, kFirstBox.height};
      for (const FirstBox& box : kFirstBoxes)
        if (box.type == table.name) widget = {table.name, {}, box.width, box.height};
      bool startable = true;
      for (const show::KeyRow& key : table.keys) {
        // Edit writes the type and the size itself, so they are left out here even when the schema
        // needs them.
        if (!key.required || key.key == "type" || key.key == "width" || key.key == "height")
          continue;
        // One needed key without an example, or one that names a file, rules out the whole type:
        // the widget is still filled but not listed.
        if (key.example.empty() || key.type == show::KeyType::File) startable = false;
        widget.fields.push_back({std::string(key.key), show::TomlLiteral(key, key.example)});
      }
      if (startable) list.push_back(std::move(widget));
    }
    return list;
  }();
  return kNew;
}

// A pool of threads that takes a bounded number of waiting connections: the server's accepting
// thread waits while it is full.
class BoundedPool final : public httplib::TaskQueue {
 public:
  // The threads start in the constructor's body, when the mutex, the queue and the flag they use
  // already exist.
  BoundedPool() {
    for (std::size_t i = 0; i < kThreads; ++i) workers_.emplace_back([this] { Work(); });
  }
  void enqueue(std::function<void()> job) override {
    std::unique_lock<std::mutex> hold(mutex_);
    // Blocks the caller while the queue holds kWaiting jobs. The flag is part of the condition so
    // that shutdown can free a caller stuck on a full queue.
    room_.wait(hold, [this] { return jobs_.size() < kWaiting || stopping_; });
    jobs_.push_back(std::move(job));
    ready_.notify_one();
  }
  void shutdown() override {
    {
      // The flag changes under the mutex, or a worker that had just tested it and was about to
      // sleep could miss the notification and never be joined.
      std::lock_guard<std::mutex> hold(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    room_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

 private:
  void Work() {
    while (true) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> hold(mutex_);
        ready_.wait(hold, [this] { return !jobs_.empty() || stopping_; });
        // Being woken with an empty queue means stopping. While jobs remain they are still run, so
        // shutdown drains the queue before the threads end.
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        room_.notify_one();
      }
      // Runs after the lock is released; held through the job, it would let only one request run
      // at a time and block enqueue.
      job();
    }
  }
  // Guards the queue and the stopping flag. Workers sleep on ready_ until there is a job, the
  // accepting thread on room_ until there is a free place.
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

// The port is the studio's alone: cpp-httplib's default would let another program listen on it
// too (SO_REUSEPORT here, SO_REUSEADDR on Windows) and take some of the page's connections.
void OwnPort(socket_t socket) {
  int yes = 1;
#ifdef _WIN32
  setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<char*>(&yes), sizeof yes);
#else
  // On Linux this lets a restarted studio bind again while connections of the last run linger in
  // TIME_WAIT, but does not admit a second listener.
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
}

std::string RefusalSentence(int verdict, const RequestView& request) {
  switch (verdict) {
    case kForbidden:
      return "refused: open the address klavctl studio printed, with its token, and change "
             "things from the studio's own page";
    case kNotFound:
      return "the studio has no such page";
    case kLengthRequired:
      return "refused: a body needs its length";
    default:
      break;
  }
  // What is left is a body over its bound. The bound is looked up again for the sentence: 1048576
  // bytes for a save, 0 for a route that takes no body.
  std::string sentence = "refused: the body is larger than the studio takes here (" +
                         std::to_string(BodyLimit(request.method, request.path).value_or(0)) +
                         " bytes)";
  if (request.path == kPathClip)
    sentence += "; a larger clip can be named in a clip page of the text, which the loop converts";
  return sentence;
}

// Gathers what Verdict looks at. The view points into the request's own strings, so it must not
// outlive the request. A missing header reads as empty.
RequestView ViewOf(const httplib::Request& request) {
  RequestView view;
  view.method = request.method;
  view.path = request.path;
  auto header = [&](const char* name) -> std::string_view {
    auto found = request.headers.find(name);
    return found == request.headers.end() ? std::string_view() : std::string_view(found->second);
  };
  view.host = header("Host");
  view.origin = header("Origin");
  view.cookie = header("Cookie");
  auto query = request.params.find(kTokenQuery);
  if (query != request.params.end()) view.queryToken = query->second;
  std::string_view length = header("Content-Length");
  if (!length.empty()) {
    std::uint64_t number = 0;
    // Nineteen digits are the most that surely fit: 9999999999999999999 is below the 64-bit limit,
    // while twenty digits can pass it. For longer text the number may wrap in the loop, but it is
    // then discarded.
    bool digits = length.size() <= 19;
    for (char c : length) {
      digits = digits && c >= '0' && c <= '9';
      number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // A length that is no number is as good as none: the bound refuses it below.
    view.contentLength = digits ? number : UINT64_MAX;
  }
  // Searched for rather than compared, since the header may list several codings, as in "gzip,
  // chunked".
  view.chunked = header("Transfer-Encoding").find("chunked") != std::string_view::npos;
  return view;
}

void SendReply(httplib::Response& response, const Reply& reply) {
  response.status = reply.status;
  response.set_content(reply.json, kJson);
}

void Refuse(httplib::Response& response, int status, const std::string& sentence) {
  SendReply(response, {status, json{{"error", {{"sentence", sentence}}}}.dump()});
}

// The JSON body of a request; a body that is none refuses the request.
bool BodyOf(const httplib::Request& request, httplib::Response& response, json& body) {
  // With exceptions turned off, broken text gives a discarded value, which is no object either, so
  // it ends in the same refusal as an array or a number.
  body = json::parse(request.body, nullptr, false);
  if (body.is_object()) return true;
  Refuse(response, 400, "the request's body is no JSON object");
  return false;
}

// A missing key and a value of the wrong kind both give the fallback, so handlers need no checks
// of their own. Numbers are converted, not refused: 1.9 read as an int gives 1.
template <typename T>
T Field(const json& body, const char* key, T fallback) {
  auto found = body.find(key);
  if (found == body.end()) return fallback;
  try {
    return found->get<T>();
  } catch (const json::exception&) {
    return fallback;
  }
}

// The page kinds a dropped file becomes.
constexpr std::string_view kDropPages[] = {"picture", "clip"};

// The edits of the text: moving and resizing a widget, the direction, a new widget, a new
// picture or clip page.
Reply Edit(const json& body) {
  std::string text = Field<std::string>(body, "text", "");
  std::string op = Field<std::string>(body, "op", "");
  auto page = Field<std::size_t>(body, "page", 0);
  // Starts as the error for an unknown operation; each known one replaces it.
  EditResult result{text, "there is no edit \"" + op + "\""};
  if (op == "move") {
    std::vector<NumberChange> changes;
    // Only the keys the page sent become changes, so a move that sends x and y leaves the size
    // alone.
    for (const char* key : {"x", "y", "width", "height", "x2", "y2"})
      if (body.contains(key)) changes.push_back({key, Field<long long>(body, key, 0)});
    result = SetWidgetNumbers(text, page, Field<std::size_t>(body, "widget", 0), changes);
  } else if (op == "direction") {
    int degrees = Field<int>(body, "direction", -1);
    // A missing direction arrives as -1 and fails the remainder test. The lower bound is needed
    // besides, since -90 % 90 is 0.
    result = degrees % 90 == 0 && degrees >= 0 && degrees <= 270
                 ? SetDirection(text, degrees)
                 : EditResult{text, "a direction is 0, 90, 180 or 270"};
  } else if (op == "page") {
    // Held as JSON so that dump() adds the quotes and escapes; a quote or backslash in the name
    // then cannot end the string early in the text.
    json path = Field<std::string>(body, "path", "");
    std::string kind = Field<std::string>(body, "kind", "");
    result = std::ranges::find(kDropPages, kind) != std::end(kDropPages)
                 ? AddPage(text, {{"kind", json(kind).dump()}, {"path", path.dump()}})
                 : EditResult{text, "a page for a file is a picture or a clip page"};
  } else if (op == "add") {
    std::string type = Field<std::string>(body, "type", "");
    int x = Field<int>(body, "x", 0), y = Field<int>(body, "y", 0);
    std::vector<std::pair<std::string, std::string>> fields;
    // For an image, x and y are the top left corner and the size comes from the request. For the
    // types below they are the middle of the first box.
    if (type == "image") {
      json path = Field<std::string>(body, "path", "");
      fields = {{"type", "\"image\""},
                {"x", std::to_string(x)},
                {"y", std::to_string(y)},
                {"width", std::to_string(Field<int>(body, "width", 1))},
                {"height", std::to_string(Field<int>(body, "height", 1))},
                {"path", path.dump()}};
    }
    for (const NewWidget& kind : NewWidgets()) {
      if (kind.type != type) continue;
      // A bar of 120 by 10 dropped at 100, 50 gets x 40 and y 45. A line of 80 by 2 there runs
      // from 60, 49 to 140, 49 with width 2.
      int left = x - kind.width / 2, top = y - kind.height / 2;
      fields = {{"type", "\"" + std::string(kind.type) + "\""},
                {"x", std::to_string(left)},
                {"y", std::to_string(top)}};
      // A line runs across its box; its width is its thickness.
      if (kind.type == "line")
        fields.insert(fields.end(), {{"x2", std::to_string(left + kind.width)},
                                     {"y2", std::to_string(top)},
                                     {"width", std::to_string(kind.height)}});
      else if (kind.width > 0)
        fields.insert(fields.end(), {{"width", std::to_string(kind.width)},
                                     {"height", std::to_string(kind.height)}});
      fields.insert(fields.end(), kind.fields.begin(), kind.fields.end());
    }
    // No fields means that neither the image branch nor the list knew the type.
    result = fields.empty() ? EditResult{text, "there is no widget type \"" + type + "\""}
                            : AddWidget(text, page, fields);
  }
  if (!result.error.empty()) return {422, json{{"error", {{"sentence", result.error}}}}.dump()};
  return {200, json{{"text", result.text}}.dump()};
}

// The texts a page can start from, with the widget types that "add" accepts from the list. The GPU
// is asked about once, so both printed defaults agree on it.
Reply Layouts() {
  json widgets = json::array();
  for (const NewWidget& kind : NewWidgets()) widgets.push_back(kind.type);
  const bool gpu = show::HasGpu();
  return {200, json{{"layouts",
                     {{"portrait", show::PrintedDefault(0, gpu)},
                      {"landscape", show::PrintedDefault(90, gpu)},
                      {"example", show::ExampleConfig()},
                      {"blank", kBlankPage}}},
                    {"widgets", widgets}}
                   .dump()};
}

}  // namespace

// The threads refer to the servers without owning them, so the servers must stay until each thread
// is joined.
struct StudioServer::Listeners {
  std::vector<std::unique_ptr<httplib::Server>> servers;
  std::vector<std::thread> threads;
};

StudioServer::StudioServer(Workspace& workspace)
    : workspace_(workspace), listeners_(std::make_unique<Listeners>()) {}

StudioServer::~StudioServer() {
  // The threads must be joined before the listeners go: destroying a thread that is still joinable
  // ends the program.
  Stop();
}

int StudioServer::Bind(int port, std::string& why) {
  // Each address its own server: one answers on 127.0.0.1, the other on ::1 when it can.
  for (const char* address : {"127.0.0.1", "::1"}) {
    auto server = std::make_unique<httplib::Server>();
    server->set_socket_options(OwnPort);
    bool first = listeners_->servers.empty();
    // With port 0 the first address picks a free port and stores it, say 50123; the second pass
    // then asks for 50123 too, so one number serves both. A failed pick leaves a negative port,
    // and the sentence below then names none.
    bool bound = port == 0 ? (port = server->bind_to_any_port(address)) > 0
                           : server->bind_to_port(address, port);
    if (!bound && first) {
      why = "the studio cannot listen on 127.0.0.1" +
            (port > 0 ? ":" + std::to_string(port) + " (is it taken?)" : std::string());
      return 0;
    }
    if (bound) listeners_->servers.push_back(std::move(server));
  }
  return port;
}

// Needs a successful Bind. Handlers take the rules by value, so the caller's copy may go, but
// those that hold this need the StudioServer alive until Stop.
void StudioServer::Start(const Rules& rules) {
  for (auto& server : listeners_->servers) {
    httplib::Server& s = *server;
    // The server takes ownership of the pool. Each of the two servers has its own, so the limits
    // on threads and waiting connections hold for each address, not for both together.
    s.new_task_queue = [] { return new BoundedPool; };
    s.set_read_timeout(kTimeoutSeconds, 0);
    s.set_write_timeout(kTimeoutSeconds, 0);
    s.set_keep_alive_timeout(kTimeoutSeconds);
    s.set_keep_alive_max_count(kRequestsPerConnection);
    // The library's own limit is one for all routes, so it is set to the largest body; the smaller
    // bounds come from Verdict.
    s.set_payload_max_length(kMaxPictureBody);
    s.set_pre_routing_handler(
        [rules](const httplib::Request& request, httplib::Response& response) {
          RequestView view = ViewOf(request);
          int verdict = Verdict(view, rules);
          if (verdict == kAllowed) return httplib::Server::HandlerResponse::Unhandled;
          Refuse(response, verdict, RefusalSentence(verdict, view));
          // The refusal goes out before the body is read. On a connection kept open, the unread
          // bytes would be taken for the next request.
          response.set_header("Connection", "close");
          return httplib::Server::HandlerResponse::Handled;
        });
    // State and frames change all the time, so nothing is to be cached. The first address holds
    // the token, and no-referrer keeps it out of the Referer header of later requests.
    s.set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
      response.set_header("Cache-Control", "no-store");
      response.set_header("X-Content-Type-Options", "nosniff");
      response.set_header("Referrer-Policy", "no-referrer");
    });
    s.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
          Refuse(response, 500, "the studio failed on this request");
        });
    s.Get(kPathPage, [rules](const httplib::Request& request, httplib::Response& response) {
      // The token moves from the address into a cookie that only this origin's requests carry.
      if (request.has_param(kTokenQuery)) {
        // HttpOnly hides the cookie from scripts, and SameSite=Strict keeps the browser from
        // sending it with requests that other sites start. Verdict has accepted the request's
        // token by now.
        response.set_header("Set-Cookie", CookieName(rules.port) + "=" + rules.token +
                                              "; Path=/; HttpOnly; SameSite=Strict");
        // The browser comes back with a plain GET without the query, and CarriedToken then finds
        // the token in the cookie.
        response.set_redirect(kPathPage, 303);
        return;
      }
      for (const Asset& asset : Assets())
        if (asset.name == kNoIndex)
          response.set_content(reinterpret_cast<const char*>(asset.data), asset.size,
                               std::string(asset.contentType).c_str());
      // The page may load only from its own origin, with blob: allowed for images a script makes
      // from bytes, and no page may frame it.
      response.set_header("Content-Security-Policy",
                          "default-src 'self'; img-src 'self' blob:; frame-ancestors 'none'");
    });
    s.Get(std::string(kAssetPrefix) + "(.+)",
          [](const httplib::Request& request, httplib::Response& response) {
            // The name is only compared with the list of assets and never used as a path on disk,
            // so "../x" simply matches nothing.
            for (const Asset& asset : Assets())
              if (asset.name == request.matches[1].str()) {
                response.set_content(reinterpret_cast<const char*>(asset.data), asset.size,
                                     std::string(asset.contentType).c_str());
                return;
              }
            Refuse(response, kNotFound, "no such file");
          });
    s.Get(kPathState, [this](const httplib::Request& request, httplib::Response& response) {
      std::optional<std::uint64_t> after;
      // Without the parameter, or with a negative one, no frame number is passed on. Text that is
      // no number reads as 0.
      if (request.has_param("after")) {
        long long frame = std::atoll(request.get_param_value("after").c_str());
        if (frame >= 0) after = static_cast<std::uint64_t>(frame);
      }
      // The answer may wait up to kFrameWait for a newer frame, and the request keeps its pool
      // thread meanwhile.
      SendReply(response, workspace_.State(after, kFrameWait));
    });
    s.Get(kPathValues, [this](const httplib::Request&, httplib::Response& response) {
      SendReply(response, workspace_.ValuesList());
    });
    s.Get(kPathLayouts, [](const httplib::Request&, httplib::Response& response) {
      SendReply(response, Layouts());
    });
    s.Get(kPathFrame, [this](const httplib::Request&, httplib::Response& response) {
      std::vector<std::uint8_t> png = workspace_.FramePng();
      if (png.empty()) return Refuse(response, kNotFound, "no frame yet");
      response.set_content(reinterpret_cast<const char*>(png.data()), png.size(), "image/png");
    });
    s.Post(kPathSave, [this](const httplib::Request& request, httplib::Response& response) {
      json body;
      if (!BodyOf(request, response, body)) return;
      // A missing revision is passed on as none, which differs from 0; one of the wrong kind
      // becomes 0.
      std::optional<std::uint64_t> revision;
      if (body.contains("revision")) revision = Field<std::uint64_t>(body, "revision", 0);
      SendReply(response, workspace_.Save(Field<std::string>(body, "text", ""),
                                          Field<std::string>(body, "name", ""), revision));
    });
    s.Post(kPathEdit, [](const httplib::Request& request, httplib::Response& response) {
      json body;
      if (BodyOf(request, response, body)) SendReply(response, Edit(body));
    });
    // A dropped file's bytes, checked and kept by the workspace.
    using Keep = Reply (Workspace::*)(const std::string&, const std::vector<std::uint8_t>&);
    // Both uploads share one handler and differ only in the Workspace method it calls. The method
    // pointer is copied into the handler, because route ends with each pass of the loop.
    for (const auto& route : {std::pair<const char*, Keep>{kPathPicture, &Workspace::KeepPicture},
                              std::pair<const char*, Keep>{kPathClip, &Workspace::KeepClip}})
      s.Post(route.first, [this, keep = route.second](const httplib::Request& request,
                                                      httplib::Response& response) {
        std::vector<std::uint8_t> bytes(request.body.begin(), request.body.end());
        SendReply(response, (workspace_.*keep)(request.get_param_value("name"), bytes));
      });
    // listen_after_bind blocks until the server is stopped, so each needs a thread. It starts
    // last, when the handlers and limits are in place. The reference stays valid because the
    // server lives on the heap.
    listeners_->threads.emplace_back([&s] { s.listen_after_bind(); });
  }
}

void StudioServer::Stop() {
  // All servers are told to stop before the first join, since a thread returns only after its own
  // server stops. Clearing the list lets the destructor call this again after an explicit Stop.
  for (auto& server : listeners_->servers) server->stop();
  for (std::thread& thread : listeners_->threads) thread.join();
  listeners_->threads.clear();
}

}  // namespace studio
