/*
 * Looks names up in one sample's values and reports what is wrong through gtest, handing back a
 * stand-by result so that the calling test can run on to its other checks.
 */
#include "tests/values/value_checks.h"

#include <gtest/gtest.h>

namespace fixture {

// A wrong unit fails the test but still returns the number; only a missing name or a value of
// another type gives -1.
double NumberOf(const show::Values& values, const std::string& name, const std::string& unit) {
  const auto it = values.find(name);
  if (it == values.end()) {
    ADD_FAILURE() << name << " is missing";
    return -1;
  }
  EXPECT_EQ(it->second.unit, unit) << name;
  const double* number = std::get_if<double>(&it->second.data);
  if (number == nullptr) {
    ADD_FAILURE() << name << " holds no number";
    return -1;
  }
  return *number;
}

std::string TextOf(const show::Values& values, const std::string& name) {
  const auto it = values.find(name);
  if (it == values.end()) {
    ADD_FAILURE() << name << " is missing";
    return {};
  }
  const std::string* text = std::get_if<std::string>(&it->second.data);
  if (text == nullptr) {
    ADD_FAILURE() << name << " holds no text";
    return {};
  }
  return *text;
}

// ASSERT_NE leaves this function before the end iterator is dereferenced. It needs a void
// function, which is why the helpers that return a value use ADD_FAILURE.
void ExpectNothing(const show::Values& values, const std::string& name) {
  const auto it = values.find(name);
  ASSERT_NE(it, values.end()) << name << " is missing";
  EXPECT_TRUE(std::holds_alternative<std::monostate>(it->second.data)) << name;
}

std::vector<std::string> NamesStarting(const show::Values& values, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& [name, value] : values) {
    if (name.starts_with(prefix)) names.push_back(name);
  }
  return names;
}

}  // namespace fixture
