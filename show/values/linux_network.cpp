// The network interfaces: byte rates and totals from /proc/net/dev, the state from sysfs, the
// first global addresses from the kernel's routing tables, Wi-Fi from /proc/net/wireless.
#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "show/values/bounded_file.h"
#include "show/values/linux_sources.h"
#include "show/values/name_part.h"
#include "show/values/network_total.h"
#include "show/values/text_scan.h"

namespace show {

namespace {

// /proc/net/dev, after "NAME:": receive bytes is the first column, transmit bytes the ninth.
constexpr std::size_t kReceiveColumn = 0;
constexpr std::size_t kTransmitColumn = 8;
// /proc/net/if_inet6: address, index, prefix length, scope, flags, name; scope 0 is global.
constexpr std::size_t kInet6Words = 6;
constexpr std::string_view kGlobalScope = "00";
// /proc/net/route: interface, destination, gateway, flags, references, use, metric, mask.
constexpr std::size_t kRouteDestination = 1;
constexpr std::size_t kRouteMask = 7;
// /proc/net/wireless after "NAME:": status, link quality, signal level, noise.
constexpr std::size_t kLinkWord = 1;
constexpr std::size_t kLevelWord = 2;
// Most drivers give the link quality out of 70; older ones a level as an unsigned byte.
constexpr double kBestLink = 70.0;
constexpr double kPercent = 100.0;
constexpr double kByteWrap = 256.0;
constexpr std::uint64_t kInterfaceUp = 0x1;  // IFF_UP in the flags attribute

struct Counters {
  std::string name;
  std::optional<std::uint64_t> received;
  std::optional<std::uint64_t> sent;
};

std::vector<Counters> ReadCounters(const std::filesystem::path& root) {
  std::vector<Counters> interfaces;
  const std::optional<FileText> file =
      ReadBoundedFile(UnderRoot(root, "/proc/net/dev"), kTableLimit);
  if (!file) return interfaces;
  for (std::string_view line : Lines(file->text, file->whole)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = Trim(line.substr(0, colon));
    if (name.empty()) continue;
    const std::vector<std::string_view> words = Words(line.substr(colon + 1));
    if (words.size() <= kTransmitColumn) continue;
    interfaces.push_back({std::string(name), ParseUnsigned(words[kReceiveColumn]),
                          ParseUnsigned(words[kTransmitColumn])});
  }
  return interfaces;
}

// A physical interface has a device behind it; a bridge has one only when it borrows a
// port's, and bonds' ports are counted on their own.
bool IsPhysical(const std::filesystem::path& root, const std::string& name) {
  const std::filesystem::path folder = UnderRoot(root, "/sys/class/net") / name;
  std::error_code error;
  return std::filesystem::exists(folder / "device", error) &&
         !std::filesystem::exists(folder / "bridge", error);
}

// 1 when the interface is up: the kernel's operational state, or for interfaces that keep it
// unknown (the loopback, tunnels) the administrative flag.
std::optional<double> IsUp(const std::filesystem::path& root, const std::string& name) {
  const std::filesystem::path folder = UnderRoot(root, "/sys/class/net") / name;
  const std::optional<std::string> state = ReadAttribute(folder / "operstate");
  if (!state) return std::nullopt;
  if (*state == "up") return 1.0;
  if (*state != "unknown") return 0.0;
  const std::optional<std::string> flags = ReadAttribute(folder / "flags");
  if (!flags || !flags->starts_with("0x")) return std::nullopt;
  const std::optional<std::uint64_t> bits = ParseHex(flags->substr(2));
  if (!bits) return std::nullopt;
  return (*bits & kInterfaceUp) != 0 ? 1.0 : 0.0;
}

std::map<std::string, std::string> Ipv6Addresses(const std::filesystem::path& root) {
  constexpr std::size_t kHexDigits = 32;
  std::map<std::string, std::string> first;
  const std::optional<FileText> file =
      ReadBoundedFile(UnderRoot(root, "/proc/net/if_inet6"), kTableLimit);
  if (!file) return first;
  for (std::string_view line : Lines(file->text, file->whole)) {
    const std::vector<std::string_view> words = Words(line);
    if (words.size() != kInet6Words || words[3] != kGlobalScope || words[0].size() != kHexDigits) {
      continue;
    }
    std::array<unsigned char, 16> bytes{};
    bool valid = true;
    for (std::size_t i = 0; i < bytes.size() && valid; ++i) {
      const std::optional<std::uint64_t> byte = ParseHex(words[0].substr(2 * i, 2));
      valid = byte.has_value();
      if (valid) bytes[i] = static_cast<unsigned char>(*byte);
    }
    char text[INET6_ADDRSTRLEN];
    if (!valid || inet_ntop(AF_INET6, bytes.data(), text, sizeof text) == nullptr) continue;
    first.try_emplace(std::string(words[5]), text);
  }
  return first;
}

struct Route {
  std::string interface;
  std::uint32_t destination;
  std::uint32_t mask;
};

// The routes of the main table; the kernel writes each address as its bytes in memory, so
// they compare with an address's bytes read the same way.
std::vector<Route> ReadRoutes(const std::filesystem::path& root) {
  std::vector<Route> routes;
  const std::optional<FileText> file =
      ReadBoundedFile(UnderRoot(root, "/proc/net/route"), kTableLimit);
  if (!file) return routes;
  for (std::string_view line : Lines(file->text, file->whole)) {
    const std::vector<std::string_view> words = Words(line);
    if (words.size() <= kRouteMask) continue;
    const std::optional<std::uint64_t> destination = ParseHex(words[kRouteDestination]);
    const std::optional<std::uint64_t> mask = ParseHex(words[kRouteMask]);
    if (!destination || !mask || *mask == 0) continue;
    routes.push_back({std::string(words[0]), static_cast<std::uint32_t>(*destination),
                      static_cast<std::uint32_t>(*mask)});
  }
  return routes;
}

// The machine's own IPv4 addresses: the leaves of /proc/net/fib_trie marked "/32 host LOCAL",
// each given to the interface whose most specific route holds it.
std::map<std::string, std::string> Ipv4Addresses(const std::filesystem::path& root) {
  std::map<std::string, std::string> first;
  const std::optional<FileText> file =
      ReadBoundedFile(UnderRoot(root, "/proc/net/fib_trie"), kTableLimit);
  if (!file) return first;
  const std::vector<Route> routes = ReadRoutes(root);
  std::string leaf;
  for (std::string_view line : Lines(file->text, file->whole)) {
    const std::string_view text = Trim(line);
    if (text.starts_with("|-- ")) {
      leaf = std::string(text.substr(4));
      continue;
    }
    if (text != "/32 host LOCAL" || leaf.empty()) continue;
    std::uint32_t address = 0;
    in_addr parsed{};
    if (inet_pton(AF_INET, leaf.c_str(), &parsed) != 1) continue;
    std::memcpy(&address, &parsed, sizeof address);
    const Route* best = nullptr;
    for (const Route& route : routes) {
      if ((address & route.mask) != route.destination) continue;
      if (best == nullptr || std::popcount(route.mask) > std::popcount(best->mask)) {
        best = &route;
      }
    }
    if (best) first.try_emplace(best->interface, leaf);
    leaf.clear();
  }
  return first;
}

std::optional<double> WirelessNumber(std::string_view word) {
  if (word.ends_with('.')) word.remove_suffix(1);
  return ParseDouble(word);
}

std::optional<double> AsNumber(std::optional<std::uint64_t> counter) {
  if (!counter) return std::nullopt;
  return static_cast<double>(*counter);
}

std::optional<std::string> Find(const std::map<std::string, std::string>& addresses,
                                const std::string& name) {
  const auto it = addresses.find(name);
  if (it == addresses.end()) return std::nullopt;
  return it->second;
}

}  // namespace

void AddNetwork(const std::filesystem::path& root, const ValueRequest& request, CounterRates& rates,
                Values& values) {
  // The addresses and states are files of their own, read only when a name asks for them.
  const bool addresses4 = request.Reaches("net.*.ipv4"), addresses6 = request.Reaches("net.*.ipv6");
  const bool states = request.Reaches("net.*.up");
  const std::map<std::string, std::string> ipv4 =
      addresses4 ? Ipv4Addresses(root) : std::map<std::string, std::string>();
  const std::map<std::string, std::string> ipv6 =
      addresses6 ? Ipv6Addresses(root) : std::map<std::string, std::string>();
  std::vector<std::string> physical;
  for (const Counters& interface : ReadCounters(root)) {
    const std::string prefix = "net." + NamePart(interface.name, true);
    const auto rate = [&](const std::string& name, std::optional<std::uint64_t> counter) {
      values[name] =
          Number(counter ? rates.Rate(name, *counter) : std::nullopt, kUnitBytesPerSecond);
    };
    rate(prefix + ".rx", interface.received);
    rate(prefix + ".tx", interface.sent);
    values[prefix + ".rx.total"] = Number(AsNumber(interface.received), kUnitBytes);
    values[prefix + ".tx.total"] = Number(AsNumber(interface.sent), kUnitBytes);
    if (states) values[prefix + ".up"] = Number(IsUp(root, interface.name), kUnitText);
    if (addresses4) values[prefix + ".ipv4"] = Text(Find(ipv4, interface.name));
    if (addresses6) values[prefix + ".ipv6"] = Text(Find(ipv6, interface.name));
    if (IsPhysical(root, interface.name)) physical.push_back(interface.name);
  }
  AddNetworkTotal(physical, values);
}

void AddWifi(const std::filesystem::path& root, Values& values) {
  const std::optional<FileText> file =
      ReadBoundedFile(UnderRoot(root, "/proc/net/wireless"), kTableLimit);
  if (!file) return;
  for (std::string_view line : Lines(file->text, file->whole)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = Trim(line.substr(0, colon));
    const std::vector<std::string_view> words = Words(line.substr(colon + 1));
    if (name.empty() || words.size() <= kLevelWord) continue;
    const std::optional<double> link = WirelessNumber(words[kLinkWord]);
    std::optional<double> level = WirelessNumber(words[kLevelWord]);
    if (level && *level > 0) *level -= kByteWrap;
    std::optional<double> quality;
    if (link) quality = std::clamp(kPercent * *link / kBestLink, 0.0, kPercent);
    const std::string prefix = "wifi." + NamePart(name, true);
    values[prefix + ".signal"] = Number(level, kUnitDecibelMilliwatts);
    values[prefix + ".quality"] = Number(quality, kUnitPercent);
  }
}

}  // namespace show
