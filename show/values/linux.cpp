#include "show/values/values.h"

namespace show {

struct SystemValues::State {
  std::filesystem::path root;
};

SystemValues::SystemValues(std::filesystem::path root)
    : state_(std::make_unique<State>(State{std::move(root)})) {}

SystemValues::~SystemValues() = default;

Values SystemValues::Sample(std::chrono::steady_clock::time_point) {
  return {};
}

}  // namespace show
