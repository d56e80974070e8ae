// The text Windows gives for a system error number.
#pragma once

#include <cstdint>
#include <string>

namespace common {

// The system's own sentence for the error, without its line break or full stop.
std::string SystemMessage(std::uint32_t error);

}  // namespace common
