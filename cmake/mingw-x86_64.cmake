# 64-bit Windows, for x86-64 hosts; tests run under 64-bit Wine.
set(KLAV_MINGW_ARCH x86_64)
set(KLAV_WINE_RUNNER wine64-run.sh)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
