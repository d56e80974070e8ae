// proc.*: the processes that used the most CPU time over the last sample and the most memory,
// ranked alike on every platform from what the platform's process table gives.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "show/values/values.h"

namespace show {

// One process as the system lists it.
struct ProcessSample {
  std::uint64_t pid = 0;
  std::string name;         // already a name part
  std::uint64_t ticks = 0;  // CPU time since it started, in the machine's ticks
  std::uint64_t start = 0;  // when it started, telling it from a later process of its number
  std::optional<std::uint64_t> resident;  // bytes of memory it holds, where asked for
};

class ProcessRanking {
 public:
  // How many of the busiest (`cpu`) or largest (`mem`) processes the request asks for.
  static std::size_t Wanted(const ValueRequest& request, const char* kind);

  // proc.count, and proc.cpu.N.* and proc.mem.N.* for N up to the wanted counts. `machineTicks`
  // is all processors' time together, so that a share is of the whole machine, as cpu.percent.
  void Add(std::vector<ProcessSample> processes, std::size_t count,
           std::optional<std::uint64_t> machineTicks, std::size_t busiest, std::size_t largest,
           Values& values);

 private:
  struct Reading {
    std::uint64_t ticks;
    std::uint64_t start;
  };
  std::map<std::uint64_t, Reading> previous_;
  std::optional<std::uint64_t> previousTicks_;
};

}  // namespace show
