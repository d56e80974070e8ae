#!/usr/bin/env bash
# Installs the native build into a fresh root, then builds a small host against it twice, once
# through find_package and once through pkg-config, and runs each on the simulated panel; the
# same host is linked against libklav.so both ways too.
#   install_test.sh BUILD_DIR C_COMPILER
set -u
build=$1 cc=$2
source_dir=$(cd "$(dirname "$0")/install" && pwd)
. "$(dirname "$0")/script_kit.sh"
# DESTDIR keeps anything that names an absolute folder inside the test's root too.
root=$work/root
prefix=$root/usr/local

out=$(DESTDIR=$root cmake --install "$build" --prefix /usr/local 2>&1); status=$?
check "the build installs: $out" '[ $status -eq 0 ]'
check "the header is installed" '[ -f "$prefix/include/klav.h" ]'
check "the media header is installed" '[ -f "$prefix/include/klav_media.h" ]'
check "klavctl is installed" '[ -x "$prefix/bin/klavctl" ]'
check "the udev rule is installed under the prefix" '[ -f "$prefix/lib/udev/rules.d/70-klav.rules" ]'
outside=$(cd "$root" && find . -type f -not -path "./usr/local/*")
check "nothing is installed outside the prefix: $outside" '[ -z "$outside" ]'
check "the font's licence is installed beside klavctl's docs" '[ -f "$prefix/share/doc/klav/LICENSE-DejaVu.txt" ]'
check "the studio's licences are installed beside klavctl's docs" '[ -f "$prefix/share/doc/klav/LICENSE-CodeMirror.txt" ] && [ -f "$prefix/share/doc/klav/LICENSE-cpp-httplib.txt" ]'
check "the show services name the installed klavctl" 'grep -q "/usr/local/bin/klavctl" "$prefix/lib/systemd/user/klavctl-show.service" && grep -q "/usr/local/bin/klavctl" "$prefix/lib/systemd/system/klavctl-show-system.service"'
check "the system service's user is made by sysusers.d" '[ -f "$prefix/lib/sysusers.d/klav.conf" ]'
check "klav's own licence and README are installed beside its docs" \
  'cmp -s "$source_dir/../../LICENSE" "$prefix/share/doc/klav/LICENSE" &&
   cmp -s "$source_dir/../../README.md" "$prefix/share/doc/klav/README.md"'
# The manual page reads as man shows it, with every command klavctl's help lists.
page=$(MANWIDTH=100 man -l "$prefix/share/man/man1/klavctl.1" 2>&1); status=$?
commands=$("$build/klavctl" help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 { print $1 }')
missing=$(for c in $commands; do grep -q "^   $c\$" <<<"$page" || echo "$c"; done)
check "man -l shows the manual page with every command: $status [$missing]" \
  '[ $status -eq 0 ] && [ -n "$commands" ] && [ -z "$missing" ] && grep -q "klavctl upload \[OPTIONS\] FILE" <<<"$page" && grep -q "^KLAVCTL(1)" <<<"$page"'
# The bash completion offers commands and a command's options, read from klavctl's help.
completions=$(PATH="$prefix/bin:$PATH" bash -c '
  . "$1"; COMP_WORDS=(klavctl up); COMP_CWORD=1; _klavctl; echo "${COMPREPLY[*]}"
  COMP_WORDS=(klavctl --sim dir upload --f); COMP_CWORD=4; _klavctl; echo "${COMPREPLY[*]}"
' _ "$prefix/share/bash-completion/completions/klavctl" 2>&1)
check "the bash completion completes commands and options: $completions" \
  '[ "$completions" = "$(printf "upload\n--fit --fps")" ]'
check "libklav.so is installed" '[ -n "$(find "$prefix" -name libklav.so)" ]'
library=$(find "$prefix" -name libklav_sim.so)
check "the simulated library is installed" '[ -n "$library" ]'
# Each library: the file named by its full version, its SONAME link with the major version, and
# the unversioned link for development.
for name in libklav libklav_sim libklav_media; do
  lib=$(dirname "$library")
  check "$name.so.1.0.0 is the library's file" '[ -f "$lib/$name.so.1.0.0" ] && [ ! -L "$lib/$name.so.1.0.0" ]'
  check "$name.so.1 leads to it" '[ "$(readlink "$lib/$name.so.1")" = "$name.so.1.0.0" ]'
  check "$name.so leads to $name.so.1" '[ "$(readlink "$lib/$name.so")" = "$name.so.1" ]'
  soname=$(objdump -p "$lib/$name.so.1.0.0" | awk '$1 == "SONAME" { print $2 }')
  check "$name's SONAME is $name.so.1, not $soname" '[ "$soname" = "$name.so.1" ]'
done

# Runs a host on a simulated panel with a folder of its own; the picture must arrive there.
run_host() {
  local host=$1 folder=$work/panel-$2
  local output
  output=$(KLAV_SIM_DIR=$folder LD_LIBRARY_PATH=$(dirname "$library") "$host" 2>&1); status=$?
  check "$2 host runs: $output" '[ $status -eq 0 ]'
  check "$2 host's picture reached the panel" '[ "$(wc -c <"$folder/M7-S0-O-R0.png" 2>/dev/null)" = 100 ]'
  needed=$(objdump -p "$host" | awk '$1 == "NEEDED" && $2 ~ /klav/ { print $2 }')
  check "$2 host loads the library by its SONAME, not $needed" '[ "$needed" = libklav_sim.so.1 ]'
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

# The media library's host, built both ways; it needs no panel.
run_media_host() {
  local output needed
  output=$(LD_LIBRARY_PATH=$(dirname "$library") "$1" 2>&1); status=$?
  check "$2 media host runs: $output" '[ $status -eq 0 ] && [[ $output == *"bytes of PNG"* ]]'
  needed=$(objdump -p "$1" | awk '$1 == "NEEDED" && $2 ~ /klav/ { print $2 }')
  check "$2 media host loads libklav_media.so.1, not $needed" '[ "$needed" = libklav_media.so.1 ]'
}
[ -x "$work/cmake-host/media_host" ] && run_media_host "$work/cmake-host/media_host" find_package
check "find_package builds the media host" '[ -x "$work/cmake-host/media_host" ]'
flags=$(PKG_CONFIG_PATH=$(dirname "$library")/pkgconfig pkg-config --cflags --libs klav_media); status=$?
check "pkg-config knows klav_media" '[ $status -eq 0 ]'
out=$("$cc" "$source_dir/media_host.c" $flags -o "$work/pkg-config-media-host" 2>&1); status=$?
check "pkg-config builds the media host: $out" '[ $status -eq 0 ]'
[ $status -eq 0 ] && run_media_host "$work/pkg-config-media-host" pkg-config

if [ "$failures" -eq 0 ]; then echo "install: every check passed"; fi
exit $((failures > 0))
