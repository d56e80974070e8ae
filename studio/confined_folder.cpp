/*
 * Judges the name by its text before the disk is touched, so the system's own part can split it at
 * slashes without further checks.
 */
#include "studio/confined_folder.h"

#include "studio/request_rules.h"

namespace studio {

WriteEnd WriteInside(const std::filesystem::path& folder, std::string_view name,
                     std::span<const std::uint8_t> bytes, std::string& why) {
  if (!PlainRelativeName(name)) {
    why = "\"" + std::string(name) + "\" is no name inside the configuration's folder";
    return WriteEnd::Refused;
  }
  return WritePlainInside(folder, name, bytes, why);
}

}  // namespace studio
