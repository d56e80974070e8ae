/*
 * Expands the export table into one lookup and null test per name, in table order, stopping at the
 * first absent one; members before it are then set, later ones untouched.
 */
#include "tools/exports.h"

namespace tools {

bool BindExports(const HostLibrary& library, Exports& exports, std::string& missing) {
#define KLAVCTL_BIND(name)                                                        \
  exports.name = reinterpret_cast<decltype(exports.name)>(library.Symbol(#name)); \
  if (!exports.name) {                                                            \
    missing = #name;                                                              \
    return false;                                                                 \
  }
  KLAVCTL_EXPORTS(KLAVCTL_BIND)
#undef KLAVCTL_BIND
  return true;
}

}  // namespace tools
