// The network interfaces by their names in the network settings ("Ethernet"): rates and totals
// from the interface table, the first global addresses from the adapters' list.
// winsock2.h before windows.h; the interface table of netioapi.h needs ws2ipdef.h first.
#include <winsock2.h>

#include <windows.h>

#include <ws2ipdef.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>
#include <netioapi.h>

#include <vector>

#include "show/values/name_part.h"
#include "show/values/network_total.h"
#include "show/values/win32_sources.h"

namespace show {

namespace {

constexpr ULONG kFirstListBytes = 16 * 1024;
constexpr int kListTries = 3;

struct Addresses {
  std::optional<std::string> ipv4;
  std::optional<std::string> ipv6;
};

// Loopback and link-local addresses are no address another machine reaches.
bool IsGlobal(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&ipv4->sin_addr);
    return bytes[0] != 127 && !(bytes[0] == 169 && bytes[1] == 254);
  }
  const auto* ipv6 = reinterpret_cast<const sockaddr_in6*>(address);
  const unsigned char* bytes = ipv6->sin6_addr.s6_addr;
  const bool loopback = IN6_IS_ADDR_LOOPBACK(&ipv6->sin6_addr);
  return !loopback && !(bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80);
}

std::optional<std::string> AddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  const void* bytes =
      address->sa_family == AF_INET
          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr)
          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
  if (inet_ntop(address->sa_family, bytes, text, sizeof text) == nullptr) return std::nullopt;
  return std::string(text);
}

// Each adapter's first global IPv4 and IPv6 address, by the adapter's interface index.
std::map<NET_IFINDEX, Addresses> ReadAddresses() {
  std::map<NET_IFINDEX, Addresses> result;
  constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                           GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
  ULONG bytes = kFirstListBytes;
  std::vector<std::uint64_t> buffer;
  ULONG error = ERROR_BUFFER_OVERFLOW;
  // The list can grow between the call that sizes it and the one that fills it.
  for (int attempt = 0; attempt < kListTries && error == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.assign(bytes / sizeof(std::uint64_t) + 1, 0);
    error = GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr,
                                 reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &bytes);
  }
  if (error != NO_ERROR) return result;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
       adapter = adapter->Next) {
    Addresses& addresses = result[adapter->IfIndex];
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      const sockaddr* address = unicast->Address.lpSockaddr;
      if (address == nullptr || !IsGlobal(address)) continue;
      std::optional<std::string>& first =
          address->sa_family == AF_INET ? addresses.ipv4 : addresses.ipv6;
      if (!first) first = AddressText(address);
    }
  }
  return result;
}

}  // namespace

// Windows's filter drivers stack on an interface and repeat its counters under names of their
// own: they are left out, and only hardware interfaces add up to net.all.
void AddNetwork(CounterRates& rates, Values& values) {
  MIB_IF_TABLE2* table = nullptr;
  if (GetIfTable2(&table) != NO_ERROR || table == nullptr) return;
  const std::map<NET_IFINDEX, Addresses> addresses = ReadAddresses();
  std::vector<std::string> hardware;
  for (ULONG i = 0; i < table->NumEntries; ++i) {
    const MIB_IF_ROW2& row = table->Table[i];
    if (row.InterfaceAndOperStatusFlags.FilterInterface) continue;
    const std::string name = NamePart(Utf8(row.Alias));
    if (name.empty()) continue;
    const std::string prefix = "net." + name;
    if (values.count(prefix + ".rx")) continue;
    values[prefix + ".rx"] = Number(rates.Rate(prefix + ".rx", row.InOctets), kUnitBytesPerSecond);
    values[prefix + ".tx"] = Number(rates.Rate(prefix + ".tx", row.OutOctets), kUnitBytesPerSecond);
    values[prefix + ".rx.total"] = Number(static_cast<double>(row.InOctets), kUnitBytes);
    values[prefix + ".tx.total"] = Number(static_cast<double>(row.OutOctets), kUnitBytes);
    values[prefix + ".up"] = Number(row.OperStatus == IfOperStatusUp ? 1.0 : 0.0, kUnitText);
    const auto found = addresses.find(row.InterfaceIndex);
    values[prefix + ".ipv4"] = Text(found == addresses.end() ? std::nullopt : found->second.ipv4);
    values[prefix + ".ipv6"] = Text(found == addresses.end() ? std::nullopt : found->second.ipv6);
    if (row.InterfaceAndOperStatusFlags.HardwareInterface) hardware.push_back(name);
  }
  FreeMibTable(table);
  AddNetworkTotal(hardware, values);
}

}  // namespace show
