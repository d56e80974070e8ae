# Installing the native build: libklav.so, the simulated library and the media library, their
# public headers, klavctl, the udev rule that lets the logged-in user open the panel, a CMake
# package (find_package(klav) gives klav::klav, klav::klav_sim and klav::klav_media) and
# pkg-config files (klav, klav_sim, klav_media), so that a Linux host links any of them without
# knowing the build tree. Everything lands under the prefix.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(klav_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/klav)
foreach(library klav klav_sim klav_media)
  target_include_directories(${library} INTERFACE
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()
install(TARGETS klav klav_sim klav_media EXPORT klavTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS klavctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/klav.h include/klav_media.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# Under the prefix, as every install path is: udev reads /usr/lib/udev/rules.d itself, and a rule
# under another prefix is copied or linked into /etc/udev/rules.d by whoever administers udev.
set(KLAV_UDEV_RULES_DIR lib/udev/rules.d CACHE STRING
    "Where the panel's udev rule is installed, relative to the prefix unless absolute")
install(FILES packaging/70-klav.rules DESTINATION ${KLAV_UDEV_RULES_DIR})
install(EXPORT klavTargets NAMESPACE klav:: DESTINATION ${klav_cmake_dir})
# klavctl show: the licence of the font it carries, a systemd user unit that starts it at login,
# a system unit that starts it at boot as the system user klav, and the sysusers.d file that makes
# that user. The units name klavctl where this install puts it, so they are written at install
# time.
install(FILES ${CMAKE_BINARY_DIR}/LICENSE-DejaVu.txt DESTINATION ${CMAKE_INSTALL_DOCDIR})
# klavctl studio: the licences of the page's editor and of the web server it carries.
install(FILES ${CMAKE_BINARY_DIR}/LICENSE-CodeMirror.txt ${CMAKE_BINARY_DIR}/LICENSE-cpp-httplib.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/klav-sysusers.conf DESTINATION lib/sysusers.d RENAME klav.conf)
foreach(unit user/klavctl-show system/klavctl-show-system)
  get_filename_component(unit_name ${unit} NAME)
  install(CODE "
    file(READ \"${PROJECT_SOURCE_DIR}/packaging/${unit_name}.service.in\" unit)
    string(REPLACE \"@KLAV_BIN_DIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" unit \"\${unit}\")
    set(unit_file \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/${unit}.service\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${unit_file}\")
    file(WRITE \"\$ENV{DESTDIR}\${unit_file}\" \"\${unit}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${unit_file}\")
  ")
endforeach()

# klavctl's manual page, written from its own help by the build; its bash completion, which reads
# the commands and options from that help too; and klav's own licence and README.
install(FILES ${CMAKE_BINARY_DIR}/klavctl.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/klavctl.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME klavctl)
install(FILES LICENSE README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

configure_package_config_file(cmake/klavConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/install/klavConfig.cmake INSTALL_DESTINATION ${klav_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/install/klavConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/klavConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/install/klavConfigVersion.cmake
        DESTINATION ${klav_cmake_dir})

# The pkg-config file finds its prefix from where it lies, so an installed tree may move.
file(RELATIVE_PATH klav_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
foreach(pc klav klav_sim klav_media)
  configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/install/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/${pc}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
