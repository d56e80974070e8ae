/*
 * Takes the root from one environment variable, as written, without checking that it exists.
 */
#include <cstdlib>

#include "show/values/values.h"

namespace show {

std::filesystem::path SystemRootFromEnvironment() {
  const char* root = std::getenv("KLAV_SYSTEM_ROOT");
  if (root == nullptr || *root == '\0') return "/";
  return root;
}

}  // namespace show
