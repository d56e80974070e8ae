#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test klav:
# cmake, g++, GoogleTest (native and sources for the cross build), Google Benchmark,
# mingw-w64 for i686 and x86-64 (posix thread model), Wine with its 32-bit and 64-bit parts,
# LLVM's tools (llvm-dlltool, llvm-objdump, llvm-nm) and zip for the release package,
# pkg-config for the install test, and for the VM test QEMU, busybox and cpio; then fetches the
# distribution's kernel for the VM test (once, into build/vm-cache). For klavctl, its tests and
# its benchmark: stb, zlib (native and mingw), CLI11, nlohmann/json, ffmpeg, ImageMagick, jq,
# optipng and libvips' tools.
# Also clang with its sanitizer and libFuzzer runtimes for the fuzz targets.
set -euo pipefail

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# What building the library and klavctl needs.
main_packages=(cmake g++ make pkgconf libstb-dev zlib1g-dev libcli11-dev nlohmann-json3-dev
               libpng-dev libturbojpeg0-dev libgif-dev libtomlplusplus-dev fonts-dejavu-core
               # WebP pictures, decoded natively by Debian's libwebp
               libwebp-dev)
# What the test command needs beyond that.
test_packages=(libgtest-dev googletest libbenchmark-dev clang-format
               g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
               mingw-w64-i686-dev
               g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
               mingw-w64-x86-64-dev wine64 llvm zip unzip libz-mingw-w64-dev ffmpeg
               imagemagick jq optipng libvips-tools
               qemu-system-x86 busybox-static cpio xz-utils
               clang libclang-rt-14-dev
               python3 python3-venv python3-pip python3-setuptools python3-wheel python3-pil
               python3-pytest python3-numpy)

for pkg in "${main_packages[@]}" "${test_packages[@]}"; do
  have_pkg "$pkg" || need+=("$pkg")
done

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
  added_arch=1
fi
have_pkg wine || need+=(wine)
have_pkg wine32:i386 || need+=(wine32:i386)

if [ "${#need[@]}" -gt 0 ] || [ -n "${added_arch:-}" ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  [ "${#need[@]}" -gt 0 ] && "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}"
fi
echo "setup: all tools present"
bash "$(dirname "$0")/fetch_kernel.sh"
