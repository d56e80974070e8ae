/*
 * Gives the lock file's path, which taker and looker must derive alike to meet on one lock, and
 * the refusal's wording.
 */
#include "studio/edit_lock.h"

#include "common/utf8_path.h"

namespace studio {

namespace fs = std::filesystem;

fs::path LockFileOf(const fs::path& config) {
  std::error_code ignored;
  fs::path absolute = fs::absolute(config, ignored);
  if (absolute.empty()) absolute = config;
  // For /a/b.toml this is /a/.b.toml.studio-lock.
  return absolute.parent_path() / ("." + common::Utf8Of(absolute.filename()) + ".studio-lock");
}

std::string BeingEditedSentence(const fs::path& config) {
  return common::Utf8Of(config) +
         " is already being edited in klavctl studio; end that one first (Ctrl+C where it "
         "runs)";
}

}  // namespace studio
