# 32-bit Windows (the product); tests run under Wine.
set(KLAV_MINGW_ARCH i686)
set(KLAV_WINE_RUNNER wine-run.sh)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
