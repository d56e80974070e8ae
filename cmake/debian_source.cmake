# klav_debian_source(PACKAGE OUT_VAR): the folder of Debian's source package PACKAGE, unpacked with
# Debian's patches into build/debian-src by scripts/fetch_source.sh (which runs here when the
# folder is missing). The cross builds for Windows compile a maintained library from it where the
# distribution ships no mingw-w64 build; the caller adds the library's own targets, or has
# klav_debian_source_library below build it.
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

# klav_debian_source_library(TARGET PACKAGE LIBRARIES INCLUDE [CMAKE_ARGS...]): builds the
# source package PACKAGE with this build's toolchain as static libraries, once per build tree at
# configure time (again when its version, the options or our build of it change), installs them
# inside the tree and makes TARGET an imported library of its installed LIBRARIES (file names
# under lib/, a list: the first is TARGET's, the others follow it on the link line) with the
# headers under INCLUDE. A package whose source has no CMake build gets one from
# cmake/debian/PACKAGE/, which finds the source in KLAV_SOURCE_DIR. The package's licence
# (Debian's copyright file) lands beside the binaries as LICENSE-PACKAGE.txt.
function(klav_debian_source_library target package libraries include)
  klav_debian_source(${package} source)
  set(project ${source})
  if(EXISTS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian/${package}/CMakeLists.txt)
    set(project ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian/${package})
  endif()
  file(STRINGS ${source}/debian/changelog version LIMIT_COUNT 1)
  set(build ${CMAKE_BINARY_DIR}/third_party/${package}-build)
  set(prefix ${CMAKE_BINARY_DIR}/third_party/${package})
  set(options -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
              -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX=${prefix} -DKLAV_SOURCE_DIR=${source}
              ${ARGN})
  set(ours "")
  if(NOT project STREQUAL source)
    file(READ ${project}/CMakeLists.txt ours)
  endif()
  string(SHA256 stamp "${version};${options};${ours}")
  set(stamp_file ${prefix}/.built)
  set(built "")
  if(EXISTS ${stamp_file})
    file(READ ${stamp_file} built)
  endif()
  if(NOT built STREQUAL stamp)
    message(STATUS "Building ${package} from its Debian source")
    file(REMOVE_RECURSE ${build} ${prefix})
    set(log ${CMAKE_BINARY_DIR}/third_party/${package}-build.log)
    foreach(step configure compile install)
      if(step STREQUAL "configure")
        set(command ${CMAKE_COMMAND} -S ${project} -B ${build} -G ${CMAKE_GENERATOR} ${options})
      elseif(step STREQUAL "compile")
        set(command ${CMAKE_COMMAND} --build ${build} -j 4)
      else()
        set(command ${CMAKE_COMMAND} --install ${build})
      endif()
      execute_process(COMMAND ${command} OUTPUT_FILE ${log} ERROR_FILE ${log}
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "${package}'s ${step} step failed; see ${log}")
      endif()
    endforeach()
    file(WRITE ${stamp_file} "${stamp}")
  endif()
  configure_file(${source}/debian/copyright ${CMAKE_BINARY_DIR}/LICENSE-${package}.txt COPYONLY)
  list(TRANSFORM libraries PREPEND ${prefix}/lib/)
  list(POP_FRONT libraries first)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${first}
                        INTERFACE_INCLUDE_DIRECTORIES ${prefix}/${include}
                        INTERFACE_LINK_LIBRARIES "${libraries}")
endfunction()
