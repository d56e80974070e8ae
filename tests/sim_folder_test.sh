#!/usr/bin/env bash
# Several processes of a host on one folder of the simulated panel, and folders that cannot
# serve: the panel is attached only where it can keep what it is sent.
#   sim_folder_test.sh HOST UNLOAD_HOST LIBRARY [RUNNER]   RUNNER (e.g. the Wine wrapper) starts
#   Windows programs
set -u
host=$1
unload_host=$2
library=$3
runner=${4:-}
. "$(dirname "$0")/script_kit.sh"
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

run() { KLAV_SIM_DIR=$(win "$1") $runner "$host" "${@:2}"; }

# Folders that cannot serve: no panel, and the reason once on stderr.
echo "not a folder" > "$work/a-file"
readonly_dir="$work/read-only"
mkdir "$readonly_dir" && chmod 555 "$readonly_dir"
bad_folders=("$work/a-file" "$work/a-file/below")
# Permissions do not stop root; a folder of the kernel's does.
if touch "$readonly_dir/probe" 2>/dev/null; then
  rm -f "$readonly_dir/probe"
  bad_folders+=(/sys)
else
  # One that already holds a panel's lock and state, too.
  readonly_kept="$work/read-only-kept"
  run "$readonly_kept" init && chmod 555 "$readonly_kept"
  bad_folders+=("$readonly_dir" "$readonly_kept")
fi
for bad in "${bad_folders[@]}"; do
  err=$(run "$bad" init 2>&1 >/dev/null); status=$?
  check "no panel on $bad" '[ $status -eq 1 ]'
  check "the reason is printed once for $bad: $err" \
    '[ "$(grep -c "no panel attached" <<<"$err")" -eq 1 ] && [[ $err == *"$(win "$bad")"* ]]'
done
check "the file stays as it was" '[ "$(cat "$work/a-file")" = "not a folder" ]'

folder="$work/panel"

# A process started before another changed the panel keeps the other's change.
run "$folder" init touch "$(win "$work/ready")" await "$(win "$work/go")" sync 5 &
holder=$!
run "$folder" await "$(win "$work/ready")" init direction 90 touch "$(win "$work/go")"
check "the second process ran" '[ $? -eq 0 ]'
wait $holder
check "the first process ran" '[ $? -eq 0 ]'
check "both changes are kept: $(tr '\n' ' ' <"$folder/panel-state.txt")" \
  'grep -qx "direction 90" "$folder/panel-state.txt" && grep -qx "sync-mode 5" "$folder/panel-state.txt"'

# Twelve processes at once, each storing its own file, the shared picture and a file named like
# the lock, which the panel keeps in memory only: all stored, whole, the lock unbroken.
count=12
for i in $(seq 1 $count); do head -c $((200000 + i)) /dev/urandom > "$work/source-$i"; done
pids=()
for i in $(seq 1 $count); do
  run "$folder" init store "part-$i" "$(win "$work/source-$i")" \
    store panel.lock "$(win "$work/source-$i")" store M7-S0-O-R0.png "$(win "$work/source-$i")" &
  pids+=($!)
done
ok=0
for pid in "${pids[@]}"; do wait "$pid" && ok=$((ok + 1)); done
check "every process stored: $ok of $count" '[ $ok -eq $count ]'
whole=0
for i in $(seq 1 $count); do cmp -s "$work/source-$i" "$folder/part-$i" && whole=$((whole + 1)); done
check "each file is whole: $whole of $count" '[ $whole -eq $count ]'
shared=0
for i in $(seq 1 $count); do cmp -s "$work/source-$i" "$folder/M7-S0-O-R0.png" && shared=1; done
check "the shared picture is one of them, whole" '[ $shared -eq 1 ]'
check "the panel counted every store: $(grep stored-files "$folder/panel-state.txt")" \
  'grep -qx "stored-files $((3 * count))" "$folder/panel-state.txt"'
check "no temporary file is left" '[ -z "$(find "$folder" -name "*.part")" ]'
check "the lock file is the panel's" '[ ! -s "$folder/panel.lock" ]'

# Loading the library leaves a state and a screen already there as they are (the screen drawn
# first: a Windows host that ends leaves it stale), and draws a missing screen.
run "$folder" init close
cp "$folder/panel-state.txt" "$work/state-before"
echo "a screen kept" > "$folder/screen.png"
run "$folder" init
check "a load rewrites no state" 'cmp -s "$work/state-before" "$folder/panel-state.txt"'
check "a load rewrites no screen" '[ "$(cat "$folder/screen.png")" = "a screen kept" ]'
rm "$folder/screen.png"
run "$folder" init
check "a load draws a missing screen" '[ "$(head -c 4 "$folder/screen.png" | tail -c 3)" = PNG ]'

# A change marks the screen stale and draws nothing; the host's last close draws it. A host that
# vanishes leaves it stale, and the next load draws it. Live, each change draws it at once.
folder="$work/screen"
convert -size 240x320 xc:red "$work/red.png" && convert -size 240x320 xc:blue "$work/blue.png"
centre() { convert "$1" -format "%[hex:p{120,160}]" info: 2>/dev/null; }
stale() { [ -e "$folder/screen-stale" ]; }
await_file() { for _ in $(seq 1 600); do [ -e "$1" ] && return 0; sleep 0.1; done; return 1; }
# Runs the host's STEPS in the background, checks WHAT while it waits, then lets it take LAST.
check_while_paused() {
  local what=$1 condition=$2 last=$3 pid
  shift 3
  rm -f "$work/paused" "$work/resume"
  run "$folder" "$@" touch "$(win "$work/paused")" await "$(win "$work/resume")" "$last" &
  pid=$!
  await_file "$work/paused"
  check "$what: $(centre "$folder/screen.png")" "$condition"
  touch "$work/resume"
  wait $pid
}
check_while_paused "an upload marks the screen stale and leaves it" \
  'stale && [ "$(centre "$folder/screen.png")" != FF0000 ]' \
  close init dynamic store M7-S0-O-R0.png "$(win "$work/red.png")"
check "the host's close draws it" '[ $? -eq 0 ] && ! stale && [ "$(centre "$folder/screen.png")" = FF0000 ]'

run "$folder" init store M7-S0-O-R0.png "$(win "$work/blue.png")" vanish
check "a host that vanishes leaves the screen stale" 'stale && [ "$(centre "$folder/screen.png")" = FF0000 ]'
run "$folder" vanish
check "the next load draws it" '! stale && [ "$(centre "$folder/screen.png")" = 0000FF ]'

# A process that ends normally with the panel open draws it on Linux; on Windows its other
# threads were stopped anywhere, and the screen is left to the next load.
run "$folder" init store M7-S0-O-R0.png "$(win "$work/red.png")"
if [ -z "$runner" ]; then
  check "a host that ends draws the screen" '! stale && [ "$(centre "$folder/screen.png")" = FF0000 ]'
else
  check "a Windows host that ends leaves the screen stale" 'stale'
fi

KLAV_SIM_DIR=$(win "$folder") $runner "$unload_host" "$(win "$library")" >/dev/null
check "a host that frees the library with the panel open draws the screen" \
  '[ $? -eq 0 ] && ! stale && grep -qx "direction 90" "$folder/panel-state.txt"'

KLAV_SIM_SCREEN=live check_while_paused "live, the upload draws the screen" \
  '! stale && [ "$(centre "$folder/screen.png")" = 0000FF ]' \
  vanish init direction 0 store M7-S0-O-R0.png "$(win "$work/blue.png")"
err=$(KLAV_SIM_SCREEN=yes run "$folder" vanish 2>&1 >/dev/null)
check "another value of KLAV_SIM_SCREEN is named: $err" '[[ $err == *"KLAV_SIM_SCREEN=yes is not"* ]]'

if [ "$failures" -eq 0 ]; then echo "simulated panel folder: every check passed"; fi
exit $((failures > 0))
