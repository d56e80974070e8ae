// The panel as a device object: nine operations, each answering an ErrorCode.
#pragma once

#include <cstdint>

#include "klav.h"
#include "panel/panel_state.h"
#include "panel/wire.h"

class Class_KLAVDevice_Interface {
 public:
  virtual ErrorCode Close() = 0;
  virtual ErrorCode GetImageLimit(ImageLimit* limit) = 0;
  virtual ErrorCode GetVideoLimit(VideoLimit* limit) = 0;
  virtual ErrorCode GetScreenInfo(ScreenInfo* info) = 0;
  virtual ErrorCode SwitchModeDynamic() = 0;
  virtual ErrorCode UploadImageDynamic(const std::uint8_t* data, std::uint32_t size) = 0;
  virtual ErrorCode UploadVideoDynamic(const std::uint8_t* data, std::uint32_t size) = 0;
  virtual ErrorCode GetSyncMode(std::int32_t* mode) = 0;
  virtual ErrorCode SetDirection(std::int32_t angle) = 0;

  // vendorId, productId, infoWord, productName, vendorName: written by identification and
  // copied out whole by KLAV_GetDeviceInfo.
  PanelDeviceInfo identity;
  // Width and height follow the direction last read by GetImageLimit and GetVideoLimit.
  ImageLimit imageLimit;
  VideoLimit videoLimit;

 protected:
  constexpr Class_KLAVDevice_Interface(const PanelDeviceInfo& id, const ImageLimit& image,
                                       const VideoLimit& video)
      : identity(id), imageLimit(image), videoLimit(video) {}
  // Device objects are never deleted through the interface.
  ~Class_KLAVDevice_Interface() = default;
};

class Class_KLAVDevice_K915 final : public Class_KLAVDevice_Interface {
 public:
  // The object drives the panel of `state`, which outlives it.
  explicit constexpr Class_KLAVDevice_K915(panel::PanelState& state)
      : Class_KLAVDevice_Interface(kInitialIdentity, kInitialImageLimit, kInitialVideoLimit),
        panel_(state) {}

  ErrorCode Close() override;
  ErrorCode GetImageLimit(ImageLimit* limit) override;
  ErrorCode GetVideoLimit(VideoLimit* limit) override;
  ErrorCode GetScreenInfo(ScreenInfo* info) override;
  ErrorCode SwitchModeDynamic() override;
  ErrorCode UploadImageDynamic(const std::uint8_t* data, std::uint32_t size) override;
  ErrorCode UploadVideoDynamic(const std::uint8_t* data, std::uint32_t size) override;
  ErrorCode GetSyncMode(std::int32_t* mode) override;
  ErrorCode SetDirection(std::int32_t angle) override;

  panel::PanelState& Panel() const { return panel_; }

 private:
  static constexpr PanelDeviceInfo kInitialIdentity{0, 0, 0, {}, {'V', 'Y', 'R'}};
  static constexpr ImageLimit kInitialImageLimit{
      panel::kScreenWidth, panel::kScreenHeight, panel::kMaxPictureFile,
      static_cast<std::int32_t>(panel::kMaxDeviceFileName)};
  static constexpr VideoLimit kInitialVideoLimit{panel::kScreenWidth, panel::kScreenHeight,
                                                 panel::kMaxVideoFile};

  // The panel guard: the open handle still leads to the panel that was identified.
  bool PanelAnswers() const;
  panel::PanelState& panel_;
};

// The library's one panel device object over the panel of the exports, constant-initialised at
// load; defined beside the KLAV_* exports, which hand it out.
extern Class_KLAVDevice_K915 gPanelDevice;

// Opens the device's panel and fills its identity. Success or DeviceNotFound.
ErrorCode IdentifyPanel(Class_KLAVDevice_K915& device);
