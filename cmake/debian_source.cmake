# Libraries the Windows builds compile from Debian's own source packages, as Debian patched them
# (scripts/fetch_debian_source.sh unpacks them into KLAV_DEBIAN_SOURCE_DIR). Each is built once
# per build tree, at configure time, with this build's toolchain, and installed inside the tree;
# its licence (Debian's copyright file) lands beside the binaries as LICENSE-PACKAGE.txt.
set(KLAV_DEBIAN_SOURCE_DIR ${PROJECT_SOURCE_DIR}/build/debian-source CACHE PATH
  "The unpacked Debian source packages the Windows builds compile (scripts/setup.sh --test)")

# klav_debian_source_library(TARGET PACKAGE LIBRARIES INCLUDE [CMAKE_ARGS...]): builds the
# source package PACKAGE as static libraries and makes TARGET an imported library of its
# installed LIBRARIES (file names under lib/, a list: the first is TARGET's, the others follow
# it on the link line) with the headers under INCLUDE. A package whose source has no CMake
# build gets one from cmake/debian/PACKAGE/, which finds the source in KLAV_SOURCE_DIR.
function(klav_debian_source_library target package libraries include)
  set(source ${KLAV_DEBIAN_SOURCE_DIR}/${package})
  set(project ${source})
  if(EXISTS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian/${package}/CMakeLists.txt)
    set(project ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian/${package})
  endif()
  if(NOT EXISTS ${source}/.fetched)
    message(FATAL_ERROR "${source} is missing: run scripts/setup.sh --test "
                        "(or scripts/fetch_debian_source.sh ${package})")
  endif()
  file(READ ${source}/.fetched version)
  string(STRIP "${version}" version)
  set(build ${CMAKE_BINARY_DIR}/third_party/${package}-build)
  set(prefix ${CMAKE_BINARY_DIR}/third_party/${package})
  set(options -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
              -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX=${prefix} -DKLAV_SOURCE_DIR=${source}
              ${ARGN})
  # Built again only when the source's version, the options or our build of it change.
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
    message(STATUS "Building ${package} ${version} from its Debian source")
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
  # What a static link of the package owes: its licence beside the binaries, in the zips too.
  configure_file(${source}/debian/copyright ${CMAKE_BINARY_DIR}/LICENSE-${package}.txt COPYONLY)
  list(TRANSFORM libraries PREPEND ${prefix}/lib/)
  list(POP_FRONT libraries first)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${first}
                        INTERFACE_INCLUDE_DIRECTORIES ${prefix}/${include}
                        INTERFACE_LINK_LIBRARIES "${libraries}")
endfunction()
