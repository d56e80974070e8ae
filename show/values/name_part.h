// Parts of value names made from what the system calls a thing (a sensor's label, a mount
// point, an interface's name), so that every name splits at its dots and fits in a template.
#pragma once

#include <string>
#include <string_view>

namespace show {

// `text` with each character that would end a template's field ('{', '}', '|', ':') and each
// control character as '_'; each '.' too unless `keep_dots` (a mount point's path keeps its
// dots, since the figure's own part always comes last).
std::string NamePart(std::string_view text, bool keep_dots = false);

}  // namespace show
