# klav_debian_source(PACKAGE OUT_VAR): the folder of Debian's source package PACKAGE, unpacked with
# Debian's patches into build/debian-src by scripts/fetch_source.sh (which runs here when the
# folder is missing). The cross builds for Windows compile a maintained library from it where the
# distribution ships no mingw-w64 build; the caller adds the library's own targets.
function(klav_debian_source package out_var)
  set(dir ${PROJECT_SOURCE_DIR}/build/debian-src/${package})
  if(NOT IS_DIRECTORY ${dir})
    execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch_source.sh ${package}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Debian's source of ${package} could not be fetched: run scripts/setup.sh --test")
    endif()
  endif()
  set(${out_var} ${dir} PARENT_SCOPE)
endfunction()
