# What the test scripts share; sourced, not run. A work folder removed on exit, checks counted
# in `failures`, and paths as a Windows program under Wine sees them (`runner` names the Wine
# wrapper, or is empty natively).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# check WHAT CONDITION: a failure, named, when CONDITION (a shell expression) does not hold.
check() { if ! eval "$2"; then echo "FAILED: $1"; failures=$((failures + 1)); fi; }
# Wine maps the Unix root to drive Z:.
win() { if [ -n "${runner:-}" ]; then echo "Z:${1//\//\\}"; else echo "$1"; fi; }
