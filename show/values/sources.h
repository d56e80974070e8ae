// The table of a platform's sources: each with the names it gives, read only when a request
// reaches one of them.
#pragma once

#include <chrono>
#include <span>
#include <string_view>
#include <vector>

#include "show/values/values.h"

namespace show {

template <typename State>
struct Source {
  // The names the source gives, as patterns ValueRequest::Reaches takes.
  std::vector<std::string_view> names;
  void (*add)(State& state, const ValueRequest& request, std::chrono::steady_clock::time_point now,
              Values& values);
};

template <typename State>
Values SampleSources(std::span<const Source<State>> sources, State& state,
                     const ValueRequest& request, std::chrono::steady_clock::time_point now) {
  Values values;
  for (const Source<State>& source : sources) {
    for (std::string_view name : source.names) {
      if (!request.Reaches(name)) continue;
      source.add(state, request, now, values);
      break;
    }
  }
  return values;
}

}  // namespace show
