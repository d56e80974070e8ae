#include "show/values_json.h"

#include <nlohmann/json.hpp>

namespace show {

std::string ValuesJsonLine(const Values& values) {
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  for (const auto& [name, value] : values) {
    if (const auto* number = std::get_if<double>(&value.data))
      line[name] = *number;
    else if (const auto* text = std::get_if<std::string>(&value.data))
      line[name] = *text;
    else
      line[name] = nullptr;
  }
  // Text from a program or the system may hold bytes that are no UTF-8: they are replaced.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace show
