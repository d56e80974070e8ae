// LibreHardwareMonitor's web server under Wine: a recorded data.json served on the loopback becomes
// temp.*, fan.* and sensor.* names and temp.cpu, with the German decimal comma; bodies that
// are too large or no tree give nothing.
#include <winsock2.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "show/values/lhm_data.h"
#include "show/values/values.h"
#include "tests/values/value_checks.h"

namespace {

using fixture::ExpectNothing;
using fixture::NamesStarting;
using fixture::NumberOf;

// Split so that C is not read as a further digit of the hex escape.
const std::string kCelsius =
    "\xC2\xB0"
    "C";

// Binary mode keeps the recorded bytes as they are, without line end translation. A file that
// cannot be opened gives an empty string.
std::string Recorded() {
  std::ifstream file(KLAV_LHM_FIXTURE, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// An HTTP server on the loopback for as long as the object lives: each path of `bodies` is
// answered with its body, any other with 404.
class LoopbackServer {
 public:
  // The port is left at 0, so the system picks a free one and getsockname reads it back for Url.
  // Listening starts before the thread does, so a client that connects before the first accept
  // waits in the queue.
  explicit LoopbackServer(std::map<std::string, std::string> bodies) : bodies_(std::move(bodies)) {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, SOMAXCONN);
    thread_ = std::thread([this] { Serve(); });
  }
  // Closing the listener makes the blocked accept fail, which ends Serve; joining first would wait
  // forever. Winsock is released last, once the thread no longer uses it.
  ~LoopbackServer() {
    closesocket(listener_);
    thread_.join();
    WSACleanup();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  // Serves one connection at a time. The thread reads `bodies_` without a lock, which holds as
  // long as nothing changes the map after construction.
  void Serve() {
    for (;;) {
      const SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return;
      std::string request;
      char chunk[4096];
      // A request may arrive in several pieces, so reading goes on until the blank line that ends
      // the headers, or until the client closes.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const int got = recv(client, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        request.append(chunk, static_cast<std::size_t>(got));
      }
      // For "GET /data.json HTTP/1.1" the path starts at 4 and the next space is at 14, which
      // gives the ten characters of "/data.json". A request without a space gives a path that
      // matches no body and is answered with 404.
      const std::size_t start = request.find(' ') + 1;
      const std::string path = request.substr(start, request.find(' ', start) - start);
      const auto found = bodies_.find(path);
      const std::string body = found == bodies_.end() ? "" : found->second;
      const std::string response =
          std::string(found == bodies_.end() ? "HTTP/1.0 404 Not Found" : "HTTP/1.0 200 OK") +
          "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nConnection: close\r\n\r\n" + body;
      // send may take less than it is offered, so the loop continues from what was sent. A client
      // that hangs up early, as one may during the 5 MiB body, ends the loop and the server goes
      // on to the next connection.
      for (std::size_t sent = 0; sent < response.size();) {
        const int put =
            send(client, response.data() + sent,
                 static_cast<int>(std::min<std::size_t>(response.size() - sent, 65536)), 0);
        if (put <= 0) break;
        sent += static_cast<std::size_t>(put);
      }
      shutdown(client, SD_SEND);
      closesocket(client);
    }
  }

  std::map<std::string, std::string> bodies_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::thread thread_;
};

// The thread holds the server's `this`, so the object must not move. Returning it as a temporary
// builds it directly in the caller's variable.
LoopbackServer Recording() {
  return LoopbackServer({{"/data.json", Recorded()},
                         {"/huge.json", std::string(5 << 20, ' ')},
                         {"/broken.json", "{\"Children\": ["}});
}

TEST(LibreHardwareMonitor, TheServersTreeBecomesSensorNames) {
  LoopbackServer server = Recording();
  const std::optional<std::string> body = show::FetchLhmData(server.Url("/data.json"));
  ASSERT_TRUE(body);
  show::Values values;
  std::vector<show::GpuFigures> cards;
  ASSERT_TRUE(show::AddLhmSensors(*body, values, cards));
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.cpu", kCelsius), 47.5);
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.AMD Ryzen 7 5800X.Core (Tctl/Tdie)", kCelsius), 47.5);
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.Nuvoton NCT6798D.System", kCelsius), 31.5);
  EXPECT_DOUBLE_EQ(NumberOf(values, "fan.Nuvoton NCT6798D.Fan #1", "RPM"), 1184.0);
  // The name must be present without a value: a fan that gives no figure is kept, not dropped.
  ExpectNothing(values, "fan.Nuvoton NCT6798D.Fan #2");
  EXPECT_DOUBLE_EQ(NumberOf(values, "sensor.Nuvoton NCT6798D.Vcore", "V"), 1.104);
  EXPECT_DOUBLE_EQ(NumberOf(values, "sensor.AMD Ryzen 7 5800X.Core #1", "MHz"), 4549.6);
  EXPECT_DOUBLE_EQ(NumberOf(values, "sensor.AMD Ryzen 7 5800X.Package", "W"), 65.2);
  EXPECT_DOUBLE_EQ(NumberOf(values, "sensor.NVIDIA GeForce RTX 3070.GPU Core", "%"), 12.0);
  EXPECT_EQ(NamesStarting(values, "temp.").size(), 4u);
  // The graphics card's own figures, for gpu.N where NVML gives none.
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(fixture::TextOf(cards[0].figures, "name"), "NVIDIA GeForce RTX 3070");
  EXPECT_DOUBLE_EQ(NumberOf(cards[0].figures, "temp", kCelsius), 52.0);
  EXPECT_DOUBLE_EQ(NumberOf(cards[0].figures, "percent", "%"), 12.0);
}

TEST(LibreHardwareMonitor, TooLargeBrokenOrMissingGivesNothing) {
  LoopbackServer server = Recording();
  // The body is 5 << 20 = 5242880 spaces, refused while fetching. The broken body below is fetched
  // without trouble and fails only when it is parsed.
  EXPECT_FALSE(show::FetchLhmData(server.Url("/huge.json"))) << "past the bound";
  EXPECT_FALSE(show::FetchLhmData(server.Url("/missing.json")));
  EXPECT_FALSE(show::FetchLhmData("https://127.0.0.1/data.json")) << "plain HTTP only";
  const std::optional<std::string> broken = show::FetchLhmData(server.Url("/broken.json"));
  ASSERT_TRUE(broken);
  show::Values values;
  std::vector<show::GpuFigures> cards;
  EXPECT_FALSE(show::AddLhmSensors(*broken, values, cards));
  EXPECT_FALSE(show::AddLhmSensors(std::string(100000, '['), values, cards)) << "too deep";
  // Both failed calls were given the same two containers, so this shows that neither left a
  // partial result behind.
  EXPECT_TRUE(values.empty() && cards.empty());
}

// The numbers are exact in binary, so they can be compared with EXPECT_EQ. Text without a number
// gives no value, which keeps it apart from a real 0.
TEST(LibreHardwareMonitor, NumbersInEitherDecimalFormat) {
  EXPECT_EQ(show::LhmNumber("47,5 °C"), 47.5);
  EXPECT_EQ(show::LhmNumber("47.5 °C"), 47.5);
  EXPECT_EQ(show::LhmNumber("1184 RPM"), 1184.0);
  EXPECT_EQ(show::LhmNumber("-3,25 V"), -3.25);
  EXPECT_FALSE(show::LhmNumber("-"));
  EXPECT_FALSE(show::LhmNumber(""));
}

TEST(LibreHardwareMonitor, WindowsReadsItWhereNoHwinfoRuns) {
  LoopbackServer server = Recording();
  // The port differs from run to run, so the address is handed over in the environment, before
  // anything looks for a sensor program.
  _putenv_s("KLAV_LHM_URL", server.Url("/data.json").c_str());
  EXPECT_NE(show::RunningSensorProgram().value_or("").find("LibreHardwareMonitor"),
            std::string::npos);
  show::SystemValues system(show::SystemRootFromEnvironment());
  const show::Values values =
      system.Sample(std::chrono::steady_clock::now(),
                    show::ValueRequest::Only({"temp.cpu", "fan.*.*", "gpu.*.temp"}));
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.cpu", kCelsius), 47.5);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.temp", kCelsius), 52.0) << "no NVML here";
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.gpu", kCelsius), 52.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "fan.Nuvoton NCT6798D.Fan #1", "RPM"), 1184.0);
  // An empty value removes the variable, so later tests do not ask a port whose server is gone.
  // The checks above are EXPECTs, which do not leave the test, so a failed one still gets here.
  _putenv_s("KLAV_LHM_URL", "");
}

}  // namespace
