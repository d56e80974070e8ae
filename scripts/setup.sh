#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, on one of two roads:
#   setup.sh          what building the library and klavctl needs: the compiler, CMake,
#                     pkg-config and klavctl's libraries, and cpp-httplib's header-only source
#                     from Debian's source package (scripts/demo.sh takes this road)
#   setup.sh --test   all of that, and what the test command needs: GoogleTest, Google
#                     Benchmark, mingw-w64 for i686 and x86-64 (posix thread model), Wine with its
#                     32-bit part (the i386 architecture), LLVM's tools and zip for the release
#                     package, QEMU, busybox and cpio for the VM test, clang for the fuzz targets,
#                     ffmpeg, mypy and the tools the tests compare with, chromium with its
#                     driver and Selenium for the studio's page; then it fetches the Debian
#                     sources the Windows builds compile (once, into build/debian-src) and the
#                     distribution's kernel for the VM test (once, into build/vm-cache)
#   setup.sh --bench  the main road's packages, and what the scripts of bench/ run beside klav:
#                     Google Benchmark, ImageMagick, the PNG optimisers and vips they compare
#                     with, lcd4linux for show's frames, Pillow and NumPy for the Python rows
# As root it installs; otherwise through sudo; without sudo it prints the command to run as root
# and stops before changing anything. A package lock another install holds is waited for.
set -euo pipefail

road=main
case ${1:-} in
  "") ;;
  --test) road=test ;;
  --bench) road=bench ;;
  *) echo "usage: setup.sh [--test | --bench]" >&2; exit 2 ;;
esac

# What building the library and klavctl needs.
main_packages=(cmake g++ make pkgconf libstb-dev zlib1g-dev libcli11-dev nlohmann-json3-dev
               libpng-dev libturbojpeg0-dev libgif-dev libtomlplusplus-dev fonts-dejavu-core
               # the PNG encoder's deflate
               libdeflate-dev
               # WebP pictures, decoded natively by Debian's libwebp
               libwebp-dev
               # show's faces beyond DejaVu Sans, and FreeType for a user's font file
               fonts-dejavu-extra libfreetype-dev
               # klavctl studio: CodeMirror 5 for its page; dpkg-dev unpacks cpp-httplib's source
               libjs-codemirror dpkg-dev)
# What the test command needs beyond that.
test_packages=(libgtest-dev googletest libbenchmark-dev clang-format
               g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
               mingw-w64-i686-dev
               g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
               mingw-w64-x86-64-dev wine64 llvm zip unzip libz-mingw-w64-dev ffmpeg
               imagemagick jq
               qemu-system-x86 busybox-static cpio xz-utils
               clang libclang-rt-14-dev
               python3 python3-venv python3-pip python3-setuptools python3-wheel python3-pil
               python3-pytest python3-numpy mypy
               # man -l reads the installed manual page in the install test
               man-db
               # the install test's user who is not root, and the simulated folder's second user
               passwd util-linux
               # the process counts of the show and clip tests (pgrep)
               procps
               # systemd-analyze and udevadm check the service units and the udev rule
               systemd udev
               # subsets the font fuzz target's seeds (tests/fuzz/make_font_seeds.sh)
               python3-fonttools
               # the studio's page in a real browser
               chromium chromium-driver python3-selenium)
# What the benchmarks run beside klav (bench/*.sh), never installed for the tests.
bench_packages=(libbenchmark-dev imagemagick optipng zopfli libvips-tools lcd4linux python3-pil
                python3-numpy)
# Debian source packages the build takes whole from their source (scripts/fetch_source.sh):
# cpp-httplib for klavctl studio, since Debian's binary package splits its header-only library
# into a compiled one; and those the Windows builds compile.
main_sources=(cpp-httplib)
cross_sources=(libdeflate freetype giflib libwebp)
# Wine's 32-bit part, from the i386 architecture.
test_foreign_packages=(wine wine32:i386)

# Seconds to wait for the package lock of an install already running.
lock_wait=600

have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

wanted=("${main_packages[@]}")
add_arch=
if [ "$road" = test ]; then
  wanted+=("${test_packages[@]}" "${test_foreign_packages[@]}")
  dpkg --print-foreign-architectures | grep -qx i386 || add_arch=1
fi
if [ "$road" = bench ]; then wanted+=("${bench_packages[@]}"); fi
need=()
for pkg in "${wanted[@]}"; do
  have_pkg "$pkg" || need+=("$pkg")
done

if [ "${#need[@]}" -gt 0 ] || [ -n "$add_arch" ]; then
  install_line="apt-get install -y --no-install-recommends ${need[*]}"
  steps=()
  [ -n "$add_arch" ] && steps+=("dpkg --add-architecture i386")
  steps+=("apt-get update" "$install_line")
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null; then
    as_root=(sudo)
  else
    echo "setup: installing what the $road road lacks needs root, and there is no sudo; as root, run:" >&2
    joined=$(printf ' && %s' "${steps[@]}")
    echo "  ${joined:4}" >&2
    echo "then run this command again." >&2
    exit 1
  fi
  [ -n "$add_arch" ] && "${as_root[@]}" dpkg --add-architecture i386
  "${as_root[@]}" apt-get update -q -o "DPkg::Lock::Timeout=$lock_wait"
  if [ "${#need[@]}" -gt 0 ]; then
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
      -o "DPkg::Lock::Timeout=$lock_wait" --no-install-recommends "${need[@]}"
  fi
fi

echo "setup: every package of the $road road is present"
for package in "${main_sources[@]}"; do
  bash "$(dirname "$0")/fetch_source.sh" "$package"
done
if [ "$road" = test ]; then
  for package in "${cross_sources[@]}"; do
    bash "$(dirname "$0")/fetch_source.sh" "$package"
  done
  bash "$(dirname "$0")/fetch_kernel.sh"
fi
