// The KLAV_* exports: the registry of device objects and the routing of calls to them.
#include "klav.h"

#include <new>
#include <vector>

#include "api/klav_device.h"

constinit Class_KLAVDevice_K915 gPanelDevice{panel::gPanelState};

namespace {

// Registered device objects in registration order; the entries do not own them. Emptying keeps
// the storage.
std::vector<Class_KLAVDevice_Interface*> gDevices;

// The device at `index`, or null when the index is outside the registry.
Class_KLAVDevice_Interface* Registered(std::uint32_t index) {
  return index < gDevices.size() ? gDevices[index] : nullptr;
}

}  // namespace

extern "C" {

ErrorCode KLAV_InitDevice(std::uint32_t* count) try {
  if (count == nullptr) throw InvalidParameter;
  gDevices.clear();
  if (IdentifyPanel(gPanelDevice) == Success) {
    try {
      gDevices.push_back(&gPanelDevice);
    } catch (const std::bad_alloc&) {
      // Without room for the entry the panel stays unregistered.
    }
  }
  *count = static_cast<std::uint32_t>(gDevices.size());
  return gDevices.empty() ? DeviceNotFound : Success;
} catch (ErrorCode code) {
  return code;
}

// Success only when every device closed completely; the first other answer is passed on. The
// registry is emptied either way.
ErrorCode KLAV_CloseDevice() {
  ErrorCode result = gDevices.empty() ? DeviceNotFound : Success;
  for (Class_KLAVDevice_Interface* device : gDevices) {
    ErrorCode closed = device->Close();
    if (result == Success) result = closed;
  }
  gDevices.clear();
  return result;
}

ErrorCode KLAV_GetDeviceInfo(PanelDeviceInfo* info, std::uint32_t index) try {
  Class_KLAVDevice_Interface* device = Registered(index);
  if (device == nullptr || info == nullptr) throw InvalidParameter;
  if (device->identity.infoWord == 0) throw Failure;
  *info = device->identity;
  return Success;
} catch (ErrorCode code) {
  return code;
}

ErrorCode KLAV_GetScreenInfo(ScreenInfo* info, std::uint32_t index) try {
  Class_KLAVDevice_Interface* device = Registered(index);
  if (device == nullptr || info == nullptr) throw InvalidParameter;
  return device->GetScreenInfo(info);
} catch (ErrorCode code) {
  return code;
}

ErrorCode KLAV_GetImageLimit(ImageLimit* limit, std::uint32_t index) try {
  Class_KLAVDevice_Interface* device = Registered(index);
  if (device == nullptr || limit == nullptr) throw InvalidParameter;
  return device->GetImageLimit(limit);
} catch (ErrorCode code) {
  return code;
}

ErrorCode KLAV_GetVideoLimit(VideoLimit* limit, std::uint32_t index) try {
  Class_KLAVDevice_Interface* device = Registered(index);
  if (device == nullptr || limit == nullptr) throw InvalidParameter;
  return device->GetVideoLimit(limit);
} catch (ErrorCode code) {
  return code;
}

ErrorCode KLAV_SwitchMode_Dynamic(std::uint32_t index) try {
  Class_KLAVDevice_Interface* device = Registered(index);
  if (device == nullptr) throw InvalidParameter;
  return device->SwitchModeDynamic();
} catch (ErrorCode code) {
  return code;
}

ErrorCode KLAV_UploadImage_Dynamic(const std::uint8_t* data, std::uint32_t size,
                                   std::uint32_t index) try {
  Class_KLAVDevice_Interface* device = Registered(index);
  if (device == nullptr) throw InvalidParameter;
  return device->UploadImageDynamic(data, size);
} catch (ErrorCode code) {
  return code;
}

ErrorCode KLAV_UploadVideo_Dynamic(const std::uint8_t* data, std::uint32_t size,
                                   std::uint32_t index) try {
  Class_KLAVDevice_Interface* device = Registered(index);
  if (device == nullptr) throw InvalidParameter;
  return device->UploadVideoDynamic(data, size);
} catch (ErrorCode code) {
  return code;
}

ErrorCode KLAV_GetSyncMode(std::int32_t* mode, std::uint32_t index) try {
  Class_KLAVDevice_Interface* device = Registered(index);
  if (device == nullptr || mode == nullptr) throw InvalidParameter;
  return device->GetSyncMode(mode);
} catch (ErrorCode code) {
  return code;
}

ErrorCode KLAV_SetDirection(std::int32_t angle, std::uint32_t index) try {
  Class_KLAVDevice_Interface* device = Registered(index);
  if (device == nullptr) throw InvalidParameter;
  return device->SetDirection(angle);
} catch (ErrorCode code) {
  return code;
}

}  // extern "C"
