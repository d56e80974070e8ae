# The panel family's table (panel/family.csv) made into the C++ table the library reads and the
# udev rule (the shipped packaging/70-klav.rules must be this one: the facts test compares them). Sets klav_family_vendors and klav_family_products: the distinct
# IDs in the order of first appearance, as the library searches them.
#
# Included by the project; or run as a script (cmake -DKLAV_FAMILY_TABLE=... -DKLAV_RULE_TEMPLATE=...
# -DKLAV_GENERATED_INCLUDE=... -DKLAV_UDEV_RULE=... -P family.cmake) on another table.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
else()
  set(KLAV_FAMILY_TABLE ${CMAKE_CURRENT_SOURCE_DIR}/panel/family.csv)
  set(KLAV_RULE_TEMPLATE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/70-klav.rules.in)
  set(KLAV_GENERATED_INCLUDE ${CMAKE_BINARY_DIR}/generated)
  set(KLAV_UDEV_RULE ${CMAKE_BINARY_DIR}/packaging/70-klav.rules)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${KLAV_FAMILY_TABLE} ${KLAV_RULE_TEMPLATE})
endif()

file(STRINGS ${KLAV_FAMILY_TABLE} klav_family_lines REGEX "^[^#]")
set(klav_family_rows "")
set(klav_family_vendors "")
set(klav_family_products "")
foreach(line IN LISTS klav_family_lines)
  if(NOT line MATCHES "^([0-9A-F][0-9A-F][0-9A-F][0-9A-F]),([0-9A-F][0-9A-F][0-9A-F][0-9A-F]),([^,]+),(firmware|always),(.*)$")
    message(FATAL_ERROR "panel/family.csv: a row is not vendor,product,model,capability,name: "
      "${line}")
  endif()
  set(capability ByFirmware)
  if(CMAKE_MATCH_4 STREQUAL "always")
    set(capability Always)
  endif()
  string(APPEND klav_family_rows "    {0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}, \"${CMAKE_MATCH_3}\", "
    "Capability::${capability}, \"${CMAKE_MATCH_5}\"},\n")
  foreach(kind vendors products)
    if(kind STREQUAL "vendors")
      set(id ${CMAKE_MATCH_1})
    else()
      set(id ${CMAKE_MATCH_2})
    endif()
    if(NOT id IN_LIST klav_family_${kind})
      list(APPEND klav_family_${kind} ${id})
    endif()
  endforeach()
endforeach()

file(CONFIGURE OUTPUT ${KLAV_GENERATED_INCLUDE}/panel/family_table.h CONTENT
"// Generated from panel/family.csv by cmake/family.cmake.
#pragma once

#include \"panel/family_model.h\"

namespace panel {

inline constexpr FamilyModel kFamilyModels[] = {
${klav_family_rows}};

}  // namespace panel
" @ONLY)

# The rule's template: each line naming @vendor@ and @product@ is written once per pair, in the
# order the library searches; every other line is copied as it stands.
file(STRINGS ${KLAV_RULE_TEMPLATE} klav_rule_lines)
set(klav_rule "")
foreach(line IN LISTS klav_rule_lines)
  if(line MATCHES "@vendor@")
    foreach(vendor IN LISTS klav_family_vendors)
      foreach(product IN LISTS klav_family_products)
        string(TOLOWER "${vendor}" v)
        string(TOLOWER "${product}" p)
        string(REPLACE "@vendor@" "${v}" pair "${line}")
        string(REPLACE "@product@" "${p}" pair "${pair}")
        string(APPEND klav_rule "${pair}\n")
      endforeach()
    endforeach()
  else()
    string(APPEND klav_rule "${line}\n")
  endif()
endforeach()
file(CONFIGURE OUTPUT ${KLAV_UDEV_RULE} CONTENT "${klav_rule}" @ONLY)
