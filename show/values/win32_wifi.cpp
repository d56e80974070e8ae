// wifi.*: each connected wireless interface's signal through the WLAN API, opened at run time
// since Windows's server editions come without it.
#include <winsock2.h>

#include <windows.h>

#include <ws2ipdef.h>

#include <iphlpapi.h>
#include <netioapi.h>
#include <wlanapi.h>

#include "show/values/name_part.h"
#include "show/values/shared_library.h"
#include "show/values/win32_sources.h"

namespace show {

namespace {

// Loads the WLAN API on the first Wlan::Add and keeps its client handle for the life of the Wlan
// object. Each sample then lists the interfaces, keeps the connected ones, turns their GUIDs into
// the alias and asks for signal strength and quality. The first attempt decides for good: if the
// library, one of its functions or the client handle is not to be had, later samples return at
// once.
constexpr DWORD kClientVersion = 2;  // the API of Windows Vista and later

// The interface's name in the network settings, as net.* names it.
std::optional<std::string> AliasOf(const GUID& guid) {
  // The alias can be looked up by LUID but not by GUID, hence the two steps.
  NET_LUID luid{};
  if (ConvertInterfaceGuidToLuid(&guid, &luid) != NO_ERROR) return std::nullopt;
  wchar_t alias[NDIS_IF_MAX_STRING_SIZE + 1] = {};
  if (ConvertInterfaceLuidToAlias(&luid, alias, NDIS_IF_MAX_STRING_SIZE + 1) != NO_ERROR) {
    return std::nullopt;
  }
  return NamePart(Utf8(alias));
}

}  // namespace

// The destructor's body runs before the members are destroyed, so `file` still keeps the library
// loaded when `close` is called through it.
struct Wlan::Api {
  std::unique_ptr<SharedLibrary> file;
  // decltype takes the signature from the header without using the function, so the program gets
  // no import of wlanapi.dll and starts without it.
  decltype(&WlanOpenHandle) open = nullptr;
  decltype(&WlanCloseHandle) close = nullptr;
  decltype(&WlanEnumInterfaces) interfaces = nullptr;
  decltype(&WlanQueryInterface) query = nullptr;
  decltype(&WlanFreeMemory) freeMemory = nullptr;
  HANDLE client = nullptr;

  ~Api() {
    if (client) close(client, nullptr);
  }

  template <typename Function>
  Function Find(const char* name) const {
    return reinterpret_cast<Function>(file->Find(name));
  }

  // The API with a client handle; nothing without the library or its service.
  static std::unique_ptr<Api> Open() {
    auto api = std::make_unique<Api>();
    api->file = SharedLibrary::Open({"wlanapi.dll"});
    if (!api->file) return nullptr;
    api->open = api->Find<decltype(open)>("WlanOpenHandle");
    api->close = api->Find<decltype(close)>("WlanCloseHandle");
    api->interfaces = api->Find<decltype(interfaces)>("WlanEnumInterfaces");
    api->query = api->Find<decltype(query)>("WlanQueryInterface");
    api->freeMemory = api->Find<decltype(freeMemory)>("WlanFreeMemory");
    // One missing function gives up the whole API, so the other methods call these pointers
    // without checking them.
    if (!api->open || !api->close || !api->interfaces || !api->query || !api->freeMemory)
      return nullptr;
    DWORD version = 0;
    if (api->open(kClientVersion, nullptr, &version, &api->client) != ERROR_SUCCESS) {
      // A null client keeps the destructor from closing a handle that was never opened.
      api->client = nullptr;
      return nullptr;
    }
    return api;
  }

  // A figure the interface answers with, as a number of type T.
  template <typename T>
  std::optional<T> Query(const GUID& guid, WLAN_INTF_OPCODE opcode) const {
    DWORD size = 0;
    void* data = nullptr;
    if (query(client, &guid, opcode, nullptr, &size, &data, nullptr) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    std::optional<T> answer;
    // T has to be the type that the opcode answers with; the size check only stops a read past a
    // shorter answer. The value is copied out before the API's buffer is freed.
    if (data && size >= sizeof(T)) answer = *static_cast<const T*>(data);
    if (data) freeMemory(data);
    return answer;
  }
};

// Defined here, where Api is complete: the header only declares it, and unique_ptr needs the full
// type to delete it.
Wlan::Wlan() = default;
Wlan::~Wlan() = default;

void Wlan::Add(Values& values) {
  if (!tried_) {
    tried_ = true;
    api_ = Api::Open();
  }
  if (!api_) return;
  WLAN_INTERFACE_INFO_LIST* list = nullptr;
  if (api_->interfaces(api_->client, nullptr, &list) != ERROR_SUCCESS || list == nullptr) return;
  for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
    const WLAN_INTERFACE_INFO& info = list->InterfaceInfo[i];
    if (info.isState != wlan_interface_state_connected) continue;
    const std::optional<std::string> name = AliasOf(info.InterfaceGuid);
    if (!name || name->empty()) continue;
    const std::string prefix = "wifi." + *name;
    const auto connection = api_->Query<WLAN_CONNECTION_ATTRIBUTES>(
        info.InterfaceGuid, wlan_intf_opcode_current_connection);
    const auto rssi = api_->Query<LONG>(info.InterfaceGuid, wlan_intf_opcode_rssi);
    std::optional<double> quality;
    if (connection) quality = connection->wlanAssociationAttributes.wlanSignalQuality;
    // A connected interface gets both names even when a query fails; the figure is then empty. The
    // two queries are independent, so one can be there without the other.
    values[prefix + ".signal"] =
        Number(rssi ? std::optional<double>(*rssi) : std::nullopt, kUnitDecibelMilliwatts);
    values[prefix + ".quality"] = Number(quality, kUnitPercent);
  }
  api_->freeMemory(list);
}

}  // namespace show
