/*
 * Applies the still pictures' checks with the canvas bounds, then hands GIF or WebP to its
 * animator, which receives the frame and work limits too; frames already sent to `sink` stay sent
 * if a later one fails.
 */
#include "media/decode_animation.h"

#include "media/decode_backend.h"
#include "media/media_kind.h"

namespace media {

DecodeResult DecodeAnimation(std::span<const std::uint8_t> file, const AnimationBounds& bounds,
                             const FrameSink& sink, std::string& error) {
  DecodeResult ahead = CheckAhead(file, bounds.canvas, error);
  if (ahead != DecodeResult::Decoded) return ahead;
  switch (PictureFormatOf(file)) {
    case PictureFormat::Gif:
      return AnimateGif(file, bounds, sink, error);
    case PictureFormat::Webp:
      return AnimateWebp(file, bounds, sink, error);
    default:
      error = "is no animated GIF or WebP file";
      return DecodeResult::Unsupported;
  }
}

}  // namespace media
