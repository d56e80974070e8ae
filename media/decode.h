// A picture file from outside decoded into 8-bit pixels by a maintained decoder, every decode
// bounded before it allocates: the declared size, the bytes a decoder may produce, the frames
// read. Each format's backend lives in its own decode_*.cpp.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

namespace media {

struct DecodeBounds {
  // The declared width x height above which a picture is refused unread.
  long long maxPixels = 0;
  // The longest side accepted; 0 when only maxPixels bounds the size.
  int maxSide = 0;
  // The size the caller brings the picture to: a decoder that can scale while it decodes (JPEG)
  // decodes at the smallest scale whose sides still cover it. 0 x 0 asks for the stored size.
  int coverWidth = 0;
  int coverHeight = 0;
};

// Zeroed pixel memory from calloc: pages a decoder never writes cost nothing, so a small file
// that declares a large picture and is refused half way has not paid for its declared size.
class PixelBuffer {
 public:
  // False when memory is short.
  bool Allocate(std::size_t size);
  std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  // Forgets all but the first `size` bytes (after packing pixels tighter in place).
  void Shrink(std::size_t size) { size_ = size; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> data_;
  std::size_t size_ = 0;
};

// Decoded pixels, rows top down, as stored (any EXIF orientation is left to the caller).
struct DecodedPicture {
  int width = 0;
  int height = 0;
  // 3: RGB; 4: RGBA, not premultiplied, only when the picture has transparency.
  int channels = 0;
  PixelBuffer pixels;
};

enum class DecodeResult {
  Decoded,
  NotPicture,   // no picture format this build knows
  TooLarge,     // a declared size above the bounds; nothing decoded
  Unsupported,  // a picture format this build does not decode
  Damaged,      // truncated, corrupt or using a form the decoder refuses
};

// The picture formats DecodePicture reads, for sentences.
inline constexpr char kPictureFormatNames[] = "PNG, JPEG, GIF, BMP or WebP";

// Decodes `file`; on anything but Decoded, `error` completes a sentence that starts with the
// file's name ("is a truncated PNG file").
DecodeResult DecodePicture(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                           DecodedPicture& picture, std::string& error);

}  // namespace media
