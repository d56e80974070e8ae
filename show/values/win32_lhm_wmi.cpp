// LibreHardwareMonitor's WMI namespace root\LibreHardwareMonitor: its Hardware (Identifier,
// Name) and Sensor (Identifier, Name, SensorType, Value, Parent) classes, queried through COM.
#include <windows.h>

#include <wbemcli.h>

#include <map>

#include "show/values/lhm_sensors.h"
#include "show/values/name_part.h"
#include "show/values/win32_sources.h"

namespace show {

namespace {

// Reads the sensors over one WMI connection, in two queries whose order matters. The Hardware rows
// come first and fill a map from identifier to name; each Sensor row is then looked up there by
// its Parent and handed to LhmNames under that name. Held and Variant free what COM hands out, so
// an early return leaks nothing. All of it happens between CoInitializeEx and CoUninitialize, and
// the interfaces have to be gone before the latter.
constexpr wchar_t kNamespace[] = L"root\\LibreHardwareMonitor";
constexpr ULONG kBatch = 64;

// Releases a COM interface however the reading ends.
template <typename Interface>
class Held {
 public:
  Held() = default;
  ~Held() {
    if (pointer_) pointer_->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Interface* get() const { return pointer_; }
  // For calls that store a new interface here. A pointer already held would be overwritten without
  // a Release, so use it once per object.
  Interface** out() { return &pointer_; }

 private:
  Interface* pointer_ = nullptr;
};

// Owns one VARIANT. It has to be initialised before Get writes to it, and VariantClear frees the
// string that a VT_BSTR carries.
class Variant {
 public:
  Variant() { VariantInit(&value_); }
  ~Variant() { VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* out() { return &value_; }
  std::string Text() const {
    return value_.vt == VT_BSTR && value_.bstrVal ? Utf8(value_.bstrVal) : std::string();
  }
  // Integers, strings and a null value all give nullopt; a float is widened to double.
  std::optional<double> Number() const {
    if (value_.vt == VT_R4) return value_.fltVal;
    if (value_.vt == VT_R8) return value_.dblVal;
    return std::nullopt;
  }

 private:
  VARIANT value_;
};

// A property that is missing, null or not a string comes back as an empty string, so callers
// cannot tell these cases apart.
std::string Property(IWbemClassObject* object, const wchar_t* name) {
  Variant value;
  if (FAILED(object->Get(name, 0, value.out(), nullptr, nullptr))) return {};
  return value.Text();
}

// Each object of the query, handed to `each`.
template <typename Each>
bool Query(IWbemServices* services, const wchar_t* query, Each each) {
  // ExecQuery takes BSTRs, which carry their length in front of the text, so a plain literal will
  // not do. They stay the caller's to free, whether or not the call succeeds.
  BSTR language = SysAllocString(L"WQL");
  BSTR text = SysAllocString(query);
  Held<IEnumWbemClassObject> objects;
  const HRESULT result =
      services->ExecQuery(language, text, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                          nullptr, objects.out());
  SysFreeString(language);
  SysFreeString(text);
  if (FAILED(result)) return false;
  for (;;) {
    IWbemClassObject* batch[kBatch] = {};
    ULONG got = 0;
    // The last batch comes with WBEM_S_FALSE and may still hold objects, so the batch is worked
    // through before the result is looked at. With 150 rows the calls give 64, 64 and 22, and the
    // third ends the loop with true; an error code ends it with false.
    const HRESULT next = objects.get()->Next(WBEM_INFINITE, kBatch, batch, &got);
    for (ULONG i = 0; i < got; ++i) {
      each(batch[i]);
      batch[i]->Release();
    }
    if (next != WBEM_S_NO_ERROR) return SUCCEEDED(next);
  }
}

}  // namespace

bool AddLhmWmiSensors(Values& values, std::vector<GpuFigures>& cards) {
  // The sampling thread joins the multithreaded apartment; one already in another keeps it.
  const HRESULT initialised = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(initialised) && initialised != RPC_E_CHANGED_MODE) return false;
  bool found = false;
  {
    // This inner block ends before CoUninitialize, so that the destructors release both interfaces
    // while COM is still up.
    Held<IWbemLocator> locator;
    Held<IWbemServices> services;
    BSTR name = SysAllocString(kNamespace);
    // The chain stops at the first failure, so no step uses an interface that the step before did
    // not deliver. WMI needs the impersonation level on the proxy to answer queries.
    const bool connected =
        SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWbemLocator, reinterpret_cast<void**>(locator.out()))) &&
        SUCCEEDED(locator.get()->ConnectServer(name, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                               services.out())) &&
        SUCCEEDED(CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                    RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                    EOAC_NONE));
    SysFreeString(name);
    std::map<std::string, std::string> hardware;
    found = connected &&
            Query(services.get(), L"SELECT Identifier, Name FROM Hardware",
                  [&](IWbemClassObject* object) {
                    hardware[Property(object, L"Identifier")] = NamePart(Property(object, L"Name"));
                  }) &&
            !hardware.empty();
    if (found) {
      LhmNames names(values);
      Query(services.get(), L"SELECT Identifier, Name, SensorType, Value, Parent FROM Sensor",
            [&](IWbemClassObject* object) {
              Variant value;
              // If this fails, the variant stays empty and the sensor is still passed on, without
              // a number.
              object->Get(L"Value", 0, value.out(), nullptr, nullptr);
              const auto parent = hardware.find(Property(object, L"Parent"));
              if (parent == hardware.end()) return;
              names.Add({Property(object, L"Identifier"),
                         Property(object, L"SensorType"),
                         Property(object, L"Name"),
                         value.Number(),
                         {}},
                        parent->second);
            });
      names.Finish(cards);
    }
  }
  // Balances a successful initialisation, S_FALSE included. RPC_E_CHANGED_MODE took no reference,
  // so there is nothing to give back.
  if (SUCCEEDED(initialised)) CoUninitialize();
  return found;
}

}  // namespace show
