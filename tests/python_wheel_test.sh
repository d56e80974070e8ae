#!/usr/bin/env bash
# The Python package as a user installs it, offline with Debian's Python: the Linux wheel made
# from a build tree, checked, installed into a fresh virtual environment and running the
# example of docs/python.md on the simulated panel it carries, with no library of the build on
# the search path; and `pip install ./python` into another one.
# Usage: python_wheel_test.sh WORK_DIR LIBKLAV LIBKLAV_SIM LIBKLAV_MEDIA
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$1
shift
python=/usr/bin/python3
failures=0
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }
rm -rf "$work"
mkdir -p "$work"
unset LD_LIBRARY_PATH PYTHONPATH

"$python" "$root/scripts/python_wheel.py" "$work/dist" linux_x86_64 "$@" ||
  fail "the wheel was not made"
wheel=$work/dist/klav-$(sed -n 's/^#define KLAV_VERSION_STRING "\(.*\)"$/\1/p' \
  "$root/include/klav.h")-py3-none-linux_x86_64.whl
"$python" "$root/tests/check_wheel.py" "$wheel" linux_x86_64 || fail "the wheel's check"

# The example, as the page shows it.
sed -n '/^<!-- example: python -->$/,/^<!-- end example -->$/p' "$root/docs/python.md" |
  sed '1,2d;$d' | sed '$d' >"$work/example.py"
[ "$(wc -l <"$work/example.py")" -ge 5 ] || fail "docs/python.md holds no example"

# Debian's Pillow and setuptools come from the system; klav only from what is installed here.
"$python" -m venv --system-site-packages "$work/wheel-env" || fail "no virtual environment"
"$work/wheel-env/bin/pip" install --quiet --no-index "$wheel" || fail "the wheel did not install"
mkdir -p "$work/run"
output=$(cd "$work/run" && "$work/wheel-env/bin/python" "$work/example.py" "$work/panel" 2>&1)
status=$?
echo "$output"
[ "$status" -eq 0 ] || fail "the example answered $status"
grep -Eq '^K915: [0-9]+ bytes shown at 90 degrees$' <<<"$output" || fail "the example said: $output"
[ -f "$work/panel/M7-S0-O-R1.png" ] || fail "the example stored no sideways picture"
glass=$("$python" -c 'import sys; from PIL import Image
print(Image.open(sys.argv[1]).convert("RGB").getpixel((5, 5)))' "$work/panel/screen.png" 2>&1)
[ "$glass" = "(0, 0, 128)" ] || fail "the glass shows $glass, not the example's navy"
where=$(cd "$work/run" && "$work/wheel-env/bin/python" -c 'import klav; print(klav.__file__)')
case $where in "$work/wheel-env/"*) ;; *) fail "klav came from $where, not the environment" ;; esac

"$python" -m venv --system-site-packages "$work/source-env" || fail "no virtual environment"
cp -r "$root/python" "$work/source"
rm -rf "$work/source/tests"
"$work/source-env/bin/pip" install --quiet --no-index --no-build-isolation "$work/source" ||
  fail "pip install ./python failed"
typed=$(cd "$work/run" && "$work/source-env/bin/python" -c \
  'import klav, pathlib; print((pathlib.Path(klav.__file__).parent / "py.typed").is_file(), klav.__version__)')
[ "$typed" = "True 1.0.0" ] || fail "the source install holds [$typed], not py.typed and 1.0.0"

[ "$failures" -eq 0 ] && echo "python_wheel: every check passed"
exit $((failures > 0))
