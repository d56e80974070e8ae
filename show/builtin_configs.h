// The configurations klavctl carries: the default dashboard, drawn when no configuration is
// given (one layout upright, one sideways), and the commented example that --example prints.
#pragma once

#include <string>
#include <string_view>

namespace show {

// The default dashboard for `direction`: the portrait layout for 0 and 180, the landscape one
// for 90 and 270.
std::string_view DefaultDashboard(int direction);

// The default dashboard for `direction` as a configuration of its own: the layout with that
// direction written in, so that it draws what the built-in one draws.
std::string PrintedDefault(int direction);

// The commented example, written from the schema (example_config.cpp).
std::string_view ExampleConfig();

}  // namespace show
