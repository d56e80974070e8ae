// Files the studio writes, kept inside the configuration's folder by one rule: the name is
// plain (PlainRelativeName) and every part of it is opened from the folder's own handle without
// following a link, so that neither "..", an absolute path nor a link leads out. A file is
// written whole under a temporary name and renamed over the old one, so that a reader sees the
// old file or the new one, never a part.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace studio {

enum class WriteEnd { Written, Refused, Failed };

// Writes `bytes` as `name` inside `folder`, making the folders of `name` that are missing.
// Refused (with `why`) when the name or a link would leave the folder; Failed when the system
// refused the write.
WriteEnd WriteInside(const std::filesystem::path& folder, std::string_view name,
                     std::span<const std::uint8_t> bytes, std::string& why);

// Each system's part of WriteInside, for a name that PlainRelativeName accepts.
WriteEnd WritePlainInside(const std::filesystem::path& folder, std::string_view name,
                          std::span<const std::uint8_t> bytes, std::string& why);

}  // namespace studio
