#include "show/values/values.h"

namespace show {

struct SystemValues::State {
  int unused = 0;
};

SystemValues::SystemValues(std::filesystem::path) : state_(std::make_unique<State>()) {}

SystemValues::~SystemValues() = default;

Values SystemValues::Sample(std::chrono::steady_clock::time_point) {
  return {};
}

}  // namespace show
