#!/usr/bin/env bash
# Fetches a Debian source package, unpacked with Debian's patches applied, for the libraries the
# Windows builds compile from the distribution's own sources (cmake/debian_source.cmake builds
# them). Once per package: a cached one is kept. The deb-src entry it needs is added first.
# Usage: fetch_debian_source.sh PACKAGE [CACHE]   (default build/debian-source; the source
#        lands in CACHE/PACKAGE)
set -euo pipefail
cd "$(dirname "$0")/.."
package=$1
cache=${2:-build/debian-source}
if [ -f "$cache/$package/.fetched" ]; then
  echo "source $package: cached in $cache/$package"
  exit 0
fi

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "source $package: as root, run: $*" >&2
    exit 1
  fi
}
# The distribution's own suite, from the binary entries' codename.
codename=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
entry=/etc/apt/sources.list.d/klav-debian-src.sources
if ! grep -rqs "^Types:.*deb-src" /etc/apt/sources.list.d/ &&
   ! grep -qs "^deb-src " /etc/apt/sources.list; then
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: $codename" \
    "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
    as_root tee "$entry" >/dev/null
  as_root apt-get update -q
fi

mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
work=$cache/$package.partial
rm -rf "$work" "$cache/$package"
mkdir -p "$work"
(cd "$work" && apt-get source -q --download-only "$package")
# apt checked the files against the signed package lists; dpkg-source applies Debian's patches.
dpkg-source -q -x "$work"/*.dsc "$work/tree" >/dev/null
mv "$work/tree" "$cache/$package"
sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$cache/$package/debian/changelog" >"$cache/$package/.fetched"
rm -rf "$work"
echo "source $package: $(cat "$cache/$package/.fetched") unpacked in $cache/$package"
