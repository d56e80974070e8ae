# Writes the CMake package of a Windows release folder: the package file, and its version file
# for the zip's machine (a 64-bit host does not take the 32-bit folder).
#   cmake -DVERSION=X.Y.Z -DPOINTER_SIZE=4|8 -DSOURCE=DIR -DOUT=DIR -P windows_package.cmake
include(CMakePackageConfigHelpers)
set(CMAKE_SIZEOF_VOID_P ${POINTER_SIZE})
file(MAKE_DIRECTORY ${OUT})
configure_file(${SOURCE}/packaging/klavConfig-windows.cmake ${OUT}/klavConfig.cmake COPYONLY)
write_basic_package_version_file(${OUT}/klavConfigVersion.cmake VERSION ${VERSION}
  COMPATIBILITY SameMajorVersion)
