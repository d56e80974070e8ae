include(${CMAKE_CURRENT_LIST_DIR}/def_names.cmake)

# A shared library exports exactly the names of its module-definition file and binds its own
# calls: a host's function of the same name never replaces one of the library's. A DLL takes the
# file itself; a shared object gets a version script made from it, binds its functions within
# itself and links with no symbol left undefined.
function(klav_export_list target def)
  if(WIN32)
    target_sources(${target} PRIVATE ${def})
    return()
  endif()
  klav_def_names(${def} names)
  list(JOIN names ";\n    " lines)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n    ${lines};\n  local: *;\n};\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  target_link_options(${target} PRIVATE -Wl,--version-script=${script} -Wl,-Bsymbolic-functions
                      -Wl,--no-undefined)
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${script})
endfunction()
