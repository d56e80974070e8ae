#!/usr/bin/env bash
# The set-up's two roads, run with fake apt-get, dpkg, dpkg-query, id and sudo on a PATH that
# holds nothing else of the system's package tools: which commands it runs, as whom, and what it
# prints when it may not install.
#   setup_test.sh SOURCE_DIR
set -u
source_dir=$1
. "$(dirname "$0")/../script_kit.sh"

# A copy of the scripts, so the kernel and source caches it finds are the test's own.
mkdir -p "$work/repo/scripts" "$work/bin"
cp "$source_dir/scripts/setup.sh" "$source_dir/scripts/fetch_kernel.sh" \
  "$source_dir/scripts/fetch_source.sh" "$work/repo/scripts/"
for tool in bash env grep dirname cat sed; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done

# Each fake logs what it ran, as whom: "root" once sudo or a root id ran it.
fake() { printf '#!/bin/bash\n%s\n' "$2" >"$work/bin/$1"; chmod +x "$work/bin/$1"; }
fake id '[ "$1" = -u ] && echo "$FAKE_UID"'
fake sudo 'echo "sudo $*" >>"$FAKE_LOG"; FAKE_UID=0 exec "$@"'
who='who=user; [ "$FAKE_UID" = 0 ] && who=root'
fake dpkg-query 'grep -qx -- "${@: -1}" "$FAKE_STATE/installed" && echo "install ok installed"'
fake dpkg "$who"'
case $1 in
  --print-foreign-architectures) cat "$FAKE_STATE/archs" ;;
  *) echo "$who: dpkg $*" >>"$FAKE_LOG"; [ "$who" = root ] && echo "${2:-}" >>"$FAKE_STATE/archs" ;;
esac'
fake apt-get "$who"'
echo "$who: apt-get $*" >>"$FAKE_LOG"
[ "$who" = root ] || exit 100
if [ "$1" = install ]; then for p in "$@"; do echo "$p" >>"$FAKE_STATE/installed"; done; fi'

# run NAME ROAD UID SUDO(yes|no) INSTALLED_PACKAGES ARCHS: the road's status, output and log.
run() {
  local name=$1 road=$2 uid=$3 sudo=$4
  state=$work/state-$name
  mkdir -p "$state"
  printf '%s\n' $5 >"$state/installed"
  printf '%s\n' $6 >"$state/archs"
  [ "$sudo" = yes ] || mv "$work/bin/sudo" "$work/sudo.off"
  rm -rf "$work/repo/build"
  mkdir -p "$work/repo/build/vm-cache/kernel/boot"
  touch "$work/repo/build/vm-cache/kernel/boot/vmlinuz-test"
  for package in cpp-httplib libdeflate freetype giflib libwebp; do
    mkdir -p "$work/repo/build/debian-src/$package"
  done
  out=$(env -i PATH="$work/bin" FAKE_UID="$uid" FAKE_LOG="$state/log" FAKE_STATE="$state" \
        bash "$work/repo/scripts/setup.sh" $road 2>&1); status=$?
  [ "$sudo" = yes ] || mv "$work/sudo.off" "$work/bin/sudo"
  log=$(cat "$state/log" 2>/dev/null)
}
has() { grep -q -- "$2" <<<"$1"; }

main_set="cmake g++ make pkgconf libstb-dev zlib1g-dev libcli11-dev nlohmann-json3-dev libpng-dev
          libturbojpeg0-dev libgif-dev libtomlplusplus-dev fonts-dejavu-core libwebp-dev
          libdeflate-dev fonts-dejavu-extra libfreetype-dev libjs-codemirror dpkg-dev"

# The main road installs the build's packages as root, and nothing of the tests.
run main-root "" 0 no "" ""
check "main road as root succeeds: $out" '[ $status -eq 0 ]'
check "main road installs cmake and CLI11: $log" 'has "$log" "^root: apt-get install .* cmake .*libcli11-dev"'
check "apt-get waits for a package lock another install holds: $log" \
  'has "$log" "^root: apt-get update .*DPkg::Lock::Timeout=600" && has "$log" "^root: apt-get install .*DPkg::Lock::Timeout=600"'
check "main road installs no test package: $log" '! has "$log" "libgtest-dev\|wine\|qemu\|mingw\|ffmpeg"'
check "main road adds no architecture: $log" '! has "$log" "add-architecture"'
check "main road fetches no kernel and only the studio's source: $out" \
  '! has "$out" "^kernel:\|^source: freetype" && has "$out" "^source: cpp-httplib cached"'

# Through sudo when the user is not root.
run main-sudo "" 1000 yes "" ""
check "main road with sudo succeeds: $out" '[ $status -eq 0 ]'
check "main road runs apt-get through sudo: $log" 'has "$log" "^sudo apt-get update" && has "$log" "^root: apt-get install"'
check "no command runs unprivileged: $log" '! has "$log" "^user:"'

# Without root and sudo: the one command to run as root, and nothing done.
run main-nosudo "" 1000 no "cmake" ""
check "main road without sudo fails: $out" '[ $status -ne 0 ]'
check "it prints the install line: $out" 'has "$out" "^  apt-get update && apt-get install -y --no-install-recommends g++ make "'
check "the line leaves out what is there: $out" '! has "$out" " cmake "'
check "nothing ran: $log" '[ -z "$log" ]'

# The test road: the i386 architecture first, then every package, then the kernel.
run test-root --test 0 no "" ""
check "test road as root succeeds: $out" '[ $status -eq 0 ]'
first=$(head -n 1 <<<"$log")
check "the architecture comes first: $log" '[ "$first" = "root: dpkg --add-architecture i386" ]'
check "test road installs the build and the tests: $log" 'has "$log" "^root: apt-get install .*cmake .*libgtest-dev .*wine32:i386"'
check "test road fetches the kernel: $out" 'has "$out" "^kernel: cached"'
check "test road fetches the Windows builds' sources: $out" 'has "$out" "^source: freetype cached"'

run test-nosudo --test 1000 no "$main_set" ""
check "test road without sudo fails: $out" '[ $status -ne 0 ]'
check "its line adds the architecture and installs Wine's 32-bit part: $out" 'has "$out" "^  dpkg --add-architecture i386 && apt-get update && apt-get install .*libgtest-dev.* wine32:i386$"'
check "its line leaves out the main packages present: $out" '! has "$out" " libcli11-dev "'
check "nothing ran, no kernel: $log" '[ -z "$log" ] && ! has "$out" "^kernel:"'

# The bench road: the build and the tools the benchmarks compare with, none of the tests'.
run bench-root --bench 0 no "" ""
check "bench road as root succeeds: $out" '[ $status -eq 0 ]'
check "bench road installs the build and the peers: $log" 'has "$log" "^root: apt-get install .*cmake .*optipng .*lcd4linux"'
check "bench road installs no test package and fetches no kernel: $log $out" \
  '! has "$log" "libgtest-dev\|wine\|qemu\|mingw" && ! has "$out" "^kernel:"'
run test-peers --test 0 no "" ""
check "test road installs none of the benchmarks' peers: $log" '! has "$log" "optipng\|zopfli\|vips\|lcd4linux"'

# Everything of a road present: no privilege needed, nothing run; the main road ignores the rest.
run main-present "" 1000 no "$main_set" ""
check "main road with its packages present succeeds without sudo: $out" '[ $status -eq 0 ] && [ -z "$log" ]'
run unknown --all 0 no "" ""
check "an unknown road is a usage error: $out" '[ $status -eq 2 ] && [ -z "$log" ]'

if [ "$failures" -eq 0 ]; then echo "setup: every check passed"; fi
exit $((failures > 0))
