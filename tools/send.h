// The last step of every upload: bytes the panel can take, sent for its current direction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/session.h"

namespace tools {

// True when `size` bytes fit the panel's `limit`; otherwise prints why the panel cannot take
// them, naming the upload `what`.
bool FitsLimit(const std::string& what, std::uintmax_t size, std::int32_t limit);

// Refuses bytes over `limit`, else switches the panel to dynamic mode if it is not there (saying
// so), uploads them as the panel's picture or video and prints the bytes sent and the time taken,
// `preparingSeconds` (a clip's conversion, a picture's decoding and encoding) included and told
// apart from the sending. `what` names the upload in both sentences.
int SendToPanel(const Session& session, const std::string& what,
                const std::vector<std::uint8_t>& bytes, bool video, std::int32_t limit,
                double preparingSeconds = 0);

}  // namespace tools
