#!/usr/bin/env bash
# Installs the native build into a fresh root, then builds a small host against it twice, once
# through find_package and once through pkg-config, and runs each on the simulated panel; the
# same host is linked against libklav.so both ways too.
#   install_test.sh BUILD_DIR C_COMPILER
set -u
build=$1 cc=$2
source_dir=$(cd "$(dirname "$0")/install" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { if ! eval "$2"; then echo "FAILED: $1"; failures=$((failures + 1)); fi; }
# DESTDIR keeps the udev rule, whose folder is absolute, inside the test's root too.
root=$work/root
prefix=$root/usr/local

out=$(DESTDIR=$root cmake --install "$build" --prefix /usr/local 2>&1); status=$?
check "the build installs: $out" '[ $status -eq 0 ]'
check "the header is installed" '[ -f "$prefix/include/klav.h" ]'
check "klavctl is installed" '[ -x "$prefix/bin/klavctl" ]'
check "the udev rule is installed" '[ -f "$root/etc/udev/rules.d/70-klav.rules" ]'
check "the font's licence is installed beside klavctl's docs" '[ -f "$prefix/share/doc/klav/LICENSE-DejaVu.txt" ]'
check "the show service names the installed klavctl" 'grep -q "/usr/local/bin/klavctl" "$prefix/lib/systemd/user/klavctl-show.service"'
check "libklav.so is installed" '[ -n "$(find "$prefix" -name libklav.so)" ]'
library=$(find "$prefix" -name libklav_sim.so)
check "the simulated library is installed" '[ -n "$library" ]'

# Runs a host on a simulated panel with a folder of its own; the picture must arrive there.
run_host() {
  local host=$1 folder=$work/panel-$2
  local output
  output=$(KLAV_SIM_DIR=$folder LD_LIBRARY_PATH=$(dirname "$library") "$host" 2>&1); status=$?
  check "$2 host runs: $output" '[ $status -eq 0 ]'
  check "$2 host's picture reached the panel" '[ "$(wc -c <"$folder/M7-S0-O-R0.png" 2>/dev/null)" = 100 ]'
}

out=$(cmake -S "$source_dir" -B "$work/cmake-host" -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_PREFIX_PATH="$prefix" 2>&1 && cmake --build "$work/cmake-host" 2>&1); status=$?
check "find_package builds the host: $out" '[ $status -eq 0 ]'
[ $status -eq 0 ] && run_host "$work/cmake-host/host" find_package
check "find_package links the host against libklav.so" '[ -x "$work/cmake-host/host_hidraw" ]'

flags=$(PKG_CONFIG_PATH=$(dirname "$library")/pkgconfig pkg-config --cflags --libs klav_sim); status=$?
check "pkg-config knows klav_sim" '[ $status -eq 0 ]'
out=$("$cc" "$source_dir/host.c" $flags -o "$work/pkg-config-host" 2>&1); status=$?
check "pkg-config builds the host: $out" '[ $status -eq 0 ]'
[ $status -eq 0 ] && run_host "$work/pkg-config-host" pkg-config
flags=$(PKG_CONFIG_PATH=$(dirname "$library")/pkgconfig pkg-config --cflags --libs klav); status=$?
check "pkg-config knows klav" '[ $status -eq 0 ]'
out=$("$cc" "$source_dir/host.c" $flags -o "$work/pkg-config-hidraw-host" 2>&1); status=$?
check "pkg-config links the host against libklav.so: $out" '[ $status -eq 0 ]'

if [ "$failures" -eq 0 ]; then echo "install: every check passed"; fi
exit $((failures > 0))
