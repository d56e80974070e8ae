/*
 * Reads the sensor tree from JSON text and passes its sensors on to be named. AddLhmSensors parses
 * the body and walks the nodes depth first; each sensor goes with its hardware's name to LhmNames,
 * which writes the values and gathers the graphics cards until Finish hands them over after the
 * walk. LhmNumber and UnitOf split a sensor's value text into number and unit.
 */
#include "show/values/lhm_data.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "show/values/lhm_sensors.h"
#include "show/values/name_part.h"

namespace show {

namespace {

// A tree deeper than this is no sensor tree: its walk stops there.
constexpr int kMostDepth = 32;

std::string TextOf(const nlohmann::json& node, const char* key) {
  const auto it = node.find(key);
  if (it == node.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// The text after the number: "°C" of "47,5 °C".
std::string UnitOf(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return {};
  return std::string(text.substr(space + 1));
}

struct Walk {
  LhmNames& names;

  void Sensor(const nlohmann::json& node, const std::string& hardware) {
    const std::string value = TextOf(node, "Value");
    names.Add({TextOf(node, "SensorId"), TextOf(node, "Type"), TextOf(node, "Text"),
               LhmNumber(value), UnitOf(value)},
              hardware);
  }

  // The hardware is the node two above a sensor: its group ("Temperatures") is between.
  void Node(const nlohmann::json& node, const std::string& parent, const std::string& grandparent,
            int depth) {
    // The root has depth 0. The limit bounds the recursion, since the body comes from outside the
    // program and could be nested deeply enough to exhaust the stack.
    if (!node.is_object() || depth > kMostDepth) return;
    // A sensor ends its branch: children it might have are not visited.
    if (node.contains("SensorId")) {
      Sensor(node, grandparent);
      return;
    }
    const auto children = node.find("Children");
    if (children == node.end() || !children->is_array()) return;
    const std::string text = NamePart(TextOf(node, "Text"));
    // The names move up one place with each level: what is the parent here is the grandparent of
    // the child. A sensor below "Temperatures" thus receives the name of the node above that
    // group.
    for (const nlohmann::json& child : *children) Node(child, text, parent, depth + 1);
  }
};

}  // namespace

// "47,5 °C" is collected as "47.5" up to the space, then read by from_chars, which ignores the
// locale and expects a point.
std::optional<double> LhmNumber(std::string_view text) {
  std::string number;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '-') {
      number += c;
    } else if (c == ',' || c == '.') {
      number += '.';
    } else {
      break;
    }
  }
  double value = 0;
  const char* end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), end, value);
  // The whole collected text must be one number. "1.234,5" becomes "1.234.5", where from_chars
  // stops at the second point, so the result is nothing rather than 1.234.
  if (number.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

bool AddLhmSensors(std::string_view body, Values& values, std::vector<GpuFigures>& cards) {
  // With exceptions turned off, malformed JSON gives a discarded value instead of a throw. Both
  // checks come before `values` or `cards` is touched, so a false result leaves them as they were.
  const nlohmann::json tree = nlohmann::json::parse(body, nullptr, false);
  if (tree.is_discarded() || !tree.is_object() || !tree.contains("Children")) return false;
  LhmNames names(values);
  Walk{names}.Node(tree, {}, {}, 0);
  names.Finish(cards);
  return true;
}

std::string LhmUrlFromEnvironment() {
  const char* url = std::getenv("KLAV_LHM_URL");
  if (url == nullptr || *url == '\0') return kLhmDefaultUrl;
  return url;
}

}  // namespace show
