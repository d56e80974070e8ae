#include "show/picture_cache.h"

#include "media/input_file.h"
#include "media/picture_prep.h"
#include "media/utf8_path.h"

namespace show {

namespace {

// A picture file larger than this is no picture anyone shows on a small panel.
constexpr std::uintmax_t kMaxPictureFile = 64u << 20;

int Packed(media::Rgb colour) {
  return colour.r << 16 | colour.g << 8 | colour.b;
}

}  // namespace

media::FitRequest FitRequestFor(int width, int height, media::Fit fit, media::Rgb background,
                                Resampling resampling) {
  media::FitRequest request{width, height, fit, background};
  request.linearLight = resampling == Resampling::Linear;
  return request;
}

const media::Picture* PictureCache::Get(const std::filesystem::path& path,
                                        const media::FitRequest& request, std::string& error) {
  Key key{path,
          request.width,
          request.height,
          static_cast<int>(request.fit),
          Packed(request.background),
          request.linearLight};
  auto found = entries_.find(key);
  if (found == entries_.end()) {
    Entry entry;
    std::string name = media::Utf8Of(path);
    media::InputFile file;
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!file.Open(name, why))
      entry.error = name + " " + why;
    else if (file.size() > kMaxPictureFile)
      entry.error = name + " is larger than a picture klavctl shows (64 MiB)";
    else if (!file.Read(kMaxPictureFile, bytes, why) ||
             !media::PreparePicture(bytes, request, entry.picture, why))
      entry.error = name + " " + why;
    // A full cache drops the picture it took last: a page that cycles through more pictures
    // than it keeps then decodes only those past its size each round, not every one of them.
    if (order_.size() >= kMaxCachedPictures) {
      entries_.erase(order_.back());
      order_.pop_back();
    }
    order_.push_back(key);
    found = entries_.emplace(key, std::move(entry)).first;
  }
  error = found->second.error;
  return error.empty() ? &found->second.picture : nullptr;
}

}  // namespace show
