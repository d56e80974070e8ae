#!/usr/bin/env bash
# Fetches the distribution's kernel for the VM test: the versioned package that linux-image-amd64
# depends on, downloaded (not installed) and unpacked into the cache folder, once.
# Usage: fetch_kernel.sh [CACHE]   (default build/vm-cache; the kernel lands in CACHE/kernel)
set -euo pipefail
cd "$(dirname "$0")/.."
cache=${1:-build/vm-cache}
if compgen -G "$cache/kernel/boot/vmlinuz-*" >/dev/null; then
  echo "kernel: cached in $cache/kernel"
  exit 0
fi

versioned() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\)$/\1/p' | head -n 1
}
package=$(versioned)
if [ -z "$package" ]; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "kernel: the package lists name no kernel yet; as root, run: apt-get update" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -q
  package=$(versioned)
fi
if [ -z "$package" ]; then
  echo "kernel: linux-image-amd64 names no versioned kernel package" >&2
  exit 1
fi

mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
rm -f "$cache"/linux-image-*.deb
(cd "$cache" && apt-get download -q "$package")
rm -rf "$cache/kernel.partial"
dpkg-deb -x "$cache"/"$package"_*.deb "$cache/kernel.partial"
mv "$cache/kernel.partial" "$cache/kernel"
rm -f "$cache"/"$package"_*.deb
echo "kernel: $package unpacked in $cache/kernel"
