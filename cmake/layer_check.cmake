# Each layer, linked whole into a shared library with only the layers below it and the simulated
# platform, must leave no symbol undefined: a call from a layer to one above it fails to link.
set(klav_layer_check_source ${CMAKE_BINARY_DIR}/layer_check.cpp)
file(WRITE ${klav_layer_check_source} "// Generated: a layer check links libraries only.\n")

foreach(layer hid panel transfer api)
  set(check klav_layer_check_${layer})
  add_library(${check} SHARED ${klav_layer_check_source})
  target_link_libraries(${check} PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,klav_${layer}> klav_simbus)
  set_target_properties(${check} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer_check
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer_check
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer_check)
  if(NOT WIN32)
    # A DLL never links with undefined symbols; a shared object needs telling.
    target_link_options(${check} PRIVATE LINKER:--no-undefined)
  endif()
endforeach()
