#!/usr/bin/env bash
# Fetches a Debian source package and unpacks it, with Debian's patches applied, into
# CACHE/PACKAGE, once: the cross builds for Windows compile a library from the distribution's own
# source where the distribution ships no build for mingw-w64, and every build takes cpp-httplib's
# header-only source (cmake/debian_source.cmake).
# Adds source entries beside the machine's package entries when it has none.
# Usage: fetch_source.sh PACKAGE [CACHE]   (default build/debian-src)
set -euo pipefail
cd "$(dirname "$0")/.."
package=${1:?usage: fetch_source.sh PACKAGE [CACHE]}
cache=${2:-build/debian-src}
if [ -d "$cache/$package" ]; then
  echo "source: $package cached in $cache/$package"
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "source: fetching $package needs source entries and root for them; run scripts/setup.sh as root" >&2
    exit 1
  fi
  as_root=(sudo)
fi
# The source entries mirror the binary ones, so the source matches the packages installed.
entries=/etc/apt/sources.list.d/klav-debian-src.sources
if ! apt-get source -q --print-uris "$package" >/dev/null 2>&1; then
  if [ ! -e "$entries" ]; then
    {
      for list in /etc/apt/sources.list.d/*.sources; do
        [ -e "$list" ] && sed -n '/^Types: deb$/,/^$/p' "$list" | sed 's/^Types: deb$/Types: deb-src/'
        echo
      done
    } | "${as_root[@]}" tee "$entries" >/dev/null
    legacy=$(sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list 2>/dev/null || true)
    [ -n "$legacy" ] && echo "$legacy" | "${as_root[@]}" tee /etc/apt/sources.list.d/klav-debian-src.list >/dev/null
  fi
  "${as_root[@]}" apt-get update -q
fi

mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
work=$(mktemp -d "$cache/$package.partial.XXXXXX")
chmod 755 "$work"  # apt downloads as its own user
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source -q "$package")
unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
if [ -z "$unpacked" ]; then
  echo "source: apt-get source unpacked no folder for $package" >&2
  exit 1
fi
# A configure of another build may have unpacked it meanwhile.
mv -T "$unpacked" "$cache/$package" 2>/dev/null || [ -d "$cache/$package" ]
echo "source: $package unpacked in $cache/$package"
