#!/usr/bin/env bash
# Sets up a fresh machine, checks the sources' format and the Python package's types, then builds and runs every suite: native,
# sanitizers, 32-bit and 64-bit Windows under Wine, and (in the native suites) the VM test; the
# thread test under ThreadSanitizer; builds the release with clang; runs every fuzz target a
# short while; then packages the two Windows builds and checks the zips.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
echo "== format"
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "== types"
# The Python package says it is typed: a host's mypy --strict reads it as it is checked here.
(cd python && mypy --strict klav)
jobs=${KLAV_JOBS:-$(nproc)}
# setup.sh fetched the VM test's kernel: here the VM test must run, not be skipped.
export KLAV_VM_REQUIRED=1
for preset in linux sanitize windows windows64 tsan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# The packagers' build with the other compiler: configured and built, its tests are the linux
# preset's.
echo "== release-clang"
cmake --preset release-clang >/dev/null
cmake --build --preset release-clang -j "$jobs"
echo "== fuzz"
bash scripts/fuzz.sh 20
echo "== package"
KLAV_JOBS=$jobs bash scripts/package.sh
version=$(sed -n 's/^#define KLAV_VERSION_STRING "\(.*\)"$/\1/p' include/klav.h)
for kind in win32 win64; do
  bash tests/check_package.sh "dist/klav-$version-$kind.zip" "$kind"
done
for platform in linux_x86_64 win32 win_amd64; do
  /usr/bin/python3 tests/check_wheel.py "dist/klav-$version-py3-none-$platform.whl" "$platform"
done
