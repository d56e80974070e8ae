# Installing the native build: the simulated library, the public header, a CMake package
# (find_package(klav) gives klav::klav_sim) and a pkg-config file (klav_sim), so that a Linux
# host links the simulated panel without knowing the build tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(klav_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/klav)
target_include_directories(klav_sim INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS klav_sim EXPORT klavTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES exports/klav.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT klavTargets NAMESPACE klav:: DESTINATION ${klav_cmake_dir})

configure_package_config_file(cmake/klavConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/install/klavConfig.cmake INSTALL_DESTINATION ${klav_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/install/klavConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/klavConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/install/klavConfigVersion.cmake
        DESTINATION ${klav_cmake_dir})

# The pkg-config file finds its prefix from where it lies, so an installed tree may move.
file(RELATIVE_PATH klav_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(cmake/klav_sim.pc.in ${CMAKE_CURRENT_BINARY_DIR}/install/klav_sim.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/klav_sim.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
