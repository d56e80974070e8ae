#!/usr/bin/env bash
# The native build installed by a user who is not root into a prefix of their own: the install
# succeeds, writes nothing outside the prefix (the build tree's own install manifest aside), and
# the installed klavctl finds its library by its versioned name. Run as root, the test makes the
# user (with useradd) and runs the install as that user.
#   user_install_test.sh BUILD_DIR   (exit 77: skipped, with the reason)
set -u
build=$(cd "$1" && pwd)
user=klav-install-test
failures=0
check() { if ! eval "$2"; then echo "FAILED: $1"; failures=$((failures + 1)); fi; }

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id "$user" >/dev/null 2>&1 &&
     ! useradd --system --no-create-home --shell /usr/sbin/nologin "$user" 2>/dev/null; then
    echo "user_install: SKIPPED: running as root and cannot create the user $user with useradd"
    exit 77
  fi
  as_user=(setpriv --reuid="$user" --regid="$user" --clear-groups --)
fi
run() { "${as_user[@]}" "$@"; }
if ! run test -r "$build/cmake_install.cmake"; then
  echo "user_install: SKIPPED: the user $user cannot read the build tree $build"
  exit 77
fi

work=$(mktemp -d)
chmod 755 "$work"
manifest=$build/install_manifest.txt
cleanup() {
  [ -f "$manifest" ] && chown 0:0 "$manifest" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
prefix=$work/home/.local
mkdir -p "$prefix" "$work/panel"
if [ "${#as_user[@]}" -gt 0 ]; then
  chown -R "$user:" "$work/home" "$work/panel"
  # cmake --install writes its manifest into the build tree.
  touch "$manifest" && chown "$user" "$manifest"
fi
marker=$work/marker
touch "$marker"

out=$(cd "$work" && run cmake --install "$build" --prefix "$prefix" 2>&1); status=$?
check "the user installs into the prefix: $out" '[ $status -eq 0 ]'
elsewhere=$(grep -E '^-- (Installing|Up-to-date): ' <<<"$out" | sed 's/^-- [^:]*: //' | grep -v "^$prefix/")
check "every installed file is under the prefix: $elsewhere" '[ -z "$elsewhere" ]'
check "the udev rule is under the prefix" '[ -f "$prefix/lib/udev/rules.d/70-klav.rules" ]'
# Whatever the user wrote since, in the places a user may write, is in the prefix or the panel.
# (The build tree's own install manifest aside, wherever the tree lies.)
strays=$(find /tmp /var/tmp /dev/shm -xdev -newer "$marker" -user "$(run id -u)" \
           -not -path "$work/*" -not -path "$manifest" 2>/dev/null)
check "the user wrote nothing else: $strays" '[ -z "$strays" ]'

out=$(run "$prefix/bin/klavctl" --sim "$work/panel" info 2>&1); status=$?
check "the installed klavctl loads the installed simulated library: $out" '[ $status -eq 0 ]'

if [ "$failures" -eq 0 ]; then echo "user_install: every check passed"; fi
exit $((failures > 0))
