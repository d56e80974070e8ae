// The values of one frame as one line of JSON: every name with its number, its text or null.
#pragma once

#include <string>

#include "show/values/values.h"

namespace show {

std::string ValuesJsonLine(const Values& values);

}  // namespace show
