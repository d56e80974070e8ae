// net.all.*: what a machine exchanges with the world, added up over its physical interfaces.
#pragma once

#include <string>
#include <vector>

#include "show/values/values.h"

namespace show {

// net.all.rx and net.all.tx: the sum of the rates of `interfaces` (the names after "net."),
// nothing while any of them is unknown (the first sample) or when there is none. Virtual
// interfaces (bridges, veths, tunnels) repeat a physical one's bytes and are not passed in.
void AddNetworkTotal(const std::vector<std::string>& interfaces, Values& values);

}  // namespace show
