// Checks of one sample's values shared by the values tests.
#pragma once

#include <string>
#include <vector>

#include "show/values/values.h"

namespace fixture {

// The value's number; fails the test when the name is missing, holds no number or another unit.
double NumberOf(const show::Values& values, const std::string& name, const std::string& unit);
// The value's text; fails the test when the name is missing or holds no text.
std::string TextOf(const show::Values& values, const std::string& name);
// The name is there and the system could not give its value.
void ExpectNothing(const show::Values& values, const std::string& name);
std::vector<std::string> NamesStarting(const show::Values& values, const std::string& prefix);

}  // namespace fixture
