# Installing the native build: libklav.so and the simulated library, the public header, klavctl,
# the udev rule that lets the logged-in user open the panel, a CMake package (find_package(klav)
# gives klav::klav and klav::klav_sim) and pkg-config files (klav, klav_sim), so that a Linux
# host links either without knowing the build tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(klav_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/klav)
foreach(library klav klav_sim)
  target_include_directories(${library} INTERFACE
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()
install(TARGETS klav klav_sim EXPORT klavTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS klavctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES exports/klav.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set(KLAV_UDEV_RULES_DIR /etc/udev/rules.d CACHE PATH "Where the panel's udev rule is installed")
install(FILES packaging/70-klav.rules DESTINATION ${KLAV_UDEV_RULES_DIR})
install(EXPORT klavTargets NAMESPACE klav:: DESTINATION ${klav_cmake_dir})
# klavctl show: the licence of the font it carries, and a systemd user unit that starts it.
set(KLAV_BIN_DIR ${CMAKE_INSTALL_FULL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/LICENSE-DejaVu.txt DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(packaging/klavctl-show.service.in
  ${CMAKE_CURRENT_BINARY_DIR}/install/klavctl-show.service @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/klavctl-show.service
        DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/user)

configure_package_config_file(cmake/klavConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/install/klavConfig.cmake INSTALL_DESTINATION ${klav_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/install/klavConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/klavConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/install/klavConfigVersion.cmake
        DESTINATION ${klav_cmake_dir})

# The pkg-config file finds its prefix from where it lies, so an installed tree may move.
file(RELATIVE_PATH klav_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
foreach(pc klav klav_sim)
  configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/install/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/${pc}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
