// Every picture format on Windows through the system's Windows Imaging Component: PNG, JPEG,
// GIF, BMP and TIFF everywhere, WebP where the system carries its codec. COM is joined for the
// call in the multithreaded apartment, or used as the calling thread already has it.
#include <wincodec.h>

#include <windows.h>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "media/decode_backend.h"

namespace media {

namespace {

constexpr int kRgb = 3;
constexpr int kRgba = 4;
constexpr UINT kScaleDenominators[] = {8, 4, 2};
// The component for a format this system has no codec for.
constexpr HRESULT kNoCodec = static_cast<HRESULT>(0x88982F50);

// COM for the length of one decode. A thread already in a single-threaded apartment
// (RPC_E_CHANGED_MODE) keeps it; only an initialisation of ours is undone.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

// One reference to a COM object, released with it.
template <typename T>
class Com {
 public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p_) p_->Release();
  }
  T** out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// The decoder's own scaling (the JPEG codec decodes at 1/2, 1/4 or 1/8 of its size), declared
// here because the toolchain's headers do not carry it.
struct IWICBitmapSourceTransform : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT width, UINT height,
                                               WICPixelFormatGUID* format,
                                               WICBitmapTransformOptions transform, UINT stride,
                                               UINT size, BYTE* buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform,
                                                         BOOL* supported) = 0;
};
constexpr GUID kSourceTransform = {
    0x3B16811B, 0x6A43, 0x4ec9, {0xB7, 0x13, 0x3D, 0x5A, 0x0C, 0x13, 0xB9, 0x40}};

// The PNG with only the chunks its pixels need, the critical ones and tRNS, each copied whole:
// the imaging component reads every other chunk (text, ICC profiles, ...) whole, inflating
// each, however many there are. What follows a broken chunk is kept for the codec to judge.
std::vector<std::uint8_t> PixelChunksOnly(std::span<const std::uint8_t> file) {
  constexpr std::size_t kSignature = 8, kChunkFrame = 12;
  constexpr std::uint8_t kAncillaryBit = 0x20;
  std::vector<std::uint8_t> kept(file.begin(), file.begin() + kSignature);
  std::size_t at = kSignature;
  while (file.size() - at >= kChunkFrame) {
    std::size_t length = static_cast<std::size_t>(file[at]) << 24 | file[at + 1] << 16 |
                         file[at + 2] << 8 | file[at + 3];
    if (length > file.size() - at - kChunkFrame) break;
    const std::uint8_t* type = file.data() + at + 4;
    std::size_t end = at + kChunkFrame + length;
    if (!(type[0] & kAncillaryBit) || std::memcmp(type, "tRNS", 4) == 0)
      kept.insert(kept.end(), file.begin() + at, file.begin() + end);
    at = end;
    if (std::memcmp(type, "IEND", 4) == 0) return kept;
  }
  kept.insert(kept.end(), file.begin() + at, file.end());
  return kept;
}

std::string Failure(const char* format, HRESULT result) {
  char code[16];
  wsprintfA(code, "0x%08lX", static_cast<unsigned long>(result));
  if (result == kNoCodec)
    return std::string("is a ") + format + " file, and this Windows has no codec for it";
  return std::string("is a damaged or truncated ") + format + " file (imaging error " + code + ")";
}

// A JPEG decoded at the smallest scale the codec offers that still covers the bounds' size;
// false when the codec offers none (the caller then decodes at the stored size).
bool DecodeScaled(IWICBitmapFrameDecode* frame, UINT width, UINT height, const DecodeBounds& bounds,
                  DecodedPicture& picture, HRESULT& result) {
  Com<IWICBitmapSourceTransform> transform;
  if (FAILED(frame->QueryInterface(kSourceTransform, reinterpret_cast<void**>(transform.out()))))
    return false;
  for (UINT denominator : kScaleDenominators) {
    UINT w = width / denominator, h = height / denominator;
    if (static_cast<int>(w) < bounds.coverWidth || static_cast<int>(h) < bounds.coverHeight ||
        FAILED(transform->GetClosestSize(&w, &h)))
      continue;
    if (static_cast<int>(w) < bounds.coverWidth || static_cast<int>(h) < bounds.coverHeight ||
        w >= width)
      continue;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (FAILED(transform->GetClosestPixelFormat(&format)) || format != GUID_WICPixelFormat24bppBGR)
      return false;
    if (!AllocatePixels(picture, static_cast<int>(w), static_cast<int>(h), kRgb)) return false;
    result = transform->CopyPixels(nullptr, w, h, &format, WICBitmapTransformRotate0, w * kRgb,
                                   static_cast<UINT>(picture.pixels.size()), picture.pixels.data());
    std::uint8_t* p = picture.pixels.data();
    for (std::size_t i = 0; i < picture.pixels.size(); i += kRgb) std::swap(p[i], p[i + 2]);
    return true;
  }
  return false;
}

}  // namespace

DecodeResult DecodeWic(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                       PictureFormat kind, DecodedPicture& picture, std::string& error) {
  const char* format = PictureFormatName(kind);
  ComScope com;
  Com<IWICImagingFactory> factory;
  Com<IWICStream> stream;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  HRESULT result = com.usable() ? S_OK : E_FAIL;
  if (SUCCEEDED(result))
    result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out()));
  if (FAILED(result)) {
    error = "cannot be decoded: the Windows Imaging Component is not available";
    return DecodeResult::Unsupported;
  }
  if (file.size() > MAXDWORD) {
    error = std::string("is a ") + format + " file too large to read";
    return DecodeResult::TooLarge;
  }
  std::vector<std::uint8_t> pixelChunks;
  if (kind == PictureFormat::Png) {
    pixelChunks = PixelChunksOnly(file);
    file = pixelChunks;
  }
  result = factory->CreateStream(stream.out());
  if (SUCCEEDED(result))
    result = stream->InitializeFromMemory(const_cast<BYTE*>(file.data()),
                                          static_cast<DWORD>(file.size()));
  if (SUCCEEDED(result))
    result = factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.out());
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, frame.out());
  UINT width = 0, height = 0;
  if (SUCCEEDED(result)) result = frame->GetSize(&width, &height);
  if (FAILED(result)) {
    error = Failure(format, result);
    return result == kNoCodec ? DecodeResult::Unsupported : DecodeResult::Damaged;
  }
  DecodeResult size = CheckDeclaredSize(width, height, bounds, error);
  if (size != DecodeResult::Decoded) return size;

  if (kind != PictureFormat::Jpeg ||
      !DecodeScaled(frame.get(), width, height, bounds, picture, result)) {
    Com<IWICFormatConverter> converter;
    result = factory->CreateFormatConverter(converter.out());
    if (SUCCEEDED(result))
      result =
          converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                nullptr, 0.0, WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(result) &&
        !AllocatePixels(picture, static_cast<int>(width), static_cast<int>(height), kRgba)) {
      error = "cannot be decoded: out of memory";
      return DecodeResult::TooLarge;
    }
    if (SUCCEEDED(result))
      result = converter->CopyPixels(
          nullptr, width * kRgba, static_cast<UINT>(picture.pixels.size()), picture.pixels.data());
    if (SUCCEEDED(result)) {
      std::uint8_t* p = picture.pixels.data();
      for (std::size_t i = 0; i < picture.pixels.size(); i += kRgba) std::swap(p[i], p[i + 2]);
      DropOpaqueAlpha(picture);
    }
  }
  if (FAILED(result)) {
    error = Failure(format, result);
    return DecodeResult::Damaged;
  }
  return DecodeResult::Decoded;
}

}  // namespace media
