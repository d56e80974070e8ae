/*
 * Opens each chosen font at its first request and hands back the same Font afterwards. The entry
 * of a file that failed holds the default face and the reason, so the file is not tried again.
 */
#include "show/font_set.h"

#include "common/utf8_path.h"

namespace show {

Font& FontSet::Get(const FontChoice& choice, std::string& problem) {
  auto key = std::make_pair(choice.face, choice.file);
  auto found = fonts_.find(key);
  if (found == fonts_.end()) {
    Entry entry;
    std::unique_ptr<FontFace> face;
    if (choice.file.empty()) {
      face = OpenCarriedFace(choice.face);
    } else {
      std::string why;
      face = OpenFontFile(choice.file, why);
      if (!face) entry.error = common::Utf8Of(choice.file) + " " + why;
    }
    if (!face) face = OpenCarriedFace(kDefaultFace);
    entry.font = std::make_unique<Font>(std::move(face));
    found = fonts_.emplace(key, std::move(entry)).first;
  }
  // Without an error `problem` keeps whatever the caller had in it.
  if (!found->second.error.empty()) problem = found->second.error;
  return *found->second.font;
}

}  // namespace show
