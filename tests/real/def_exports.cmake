# Writes the export names of a module-definition file as a C++ array, so that the real-platform
# suite resolves every export the DLL is built with. Usage: cmake -DDEF=klav.def -DOUT=x.h -P this
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/def_names.cmake)
klav_def_names("${DEF}" names)
set(entries "")
foreach(name IN LISTS names)
  string(APPEND entries "    \"${name}\",\n")
endforeach()
set(content "// Generated from ${DEF}.\n#pragma once\n\ninline constexpr const char* kDefExports[] = {\n${entries}};\n")
file(CONFIGURE OUTPUT "${OUT}" CONTENT "${content}" @ONLY)
