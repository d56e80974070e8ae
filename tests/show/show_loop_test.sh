#!/usr/bin/env bash
# klavctl show on the simulated panel, as a user runs it: what reaches the panel's folder (its
# state file counts the stored files), what the command says on stderr, and how it ends.
#   show_loop_test.sh KLAVCTL FIXTURES [RUNNER]   RUNNER (the Wine wrapper) for klavctl.exe,
# which leaves out what only Linux has: signals, the system root's fixture tree, ffmpeg.
set -u
klavctl=$1
fixtures=$2
runner=${3:-}
. "$(dirname "$0")/../script_kit.sh"
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT

panel="$work/panel"
k() { $runner "$klavctl" "$@"; }
native() { [ -z "$runner" ]; }
stored() { sed -n 's/^stored-files //p' "$panel/panel-state.txt" 2>/dev/null || echo 0; }
state() { sed -n "s/^$1 //p" "$panel/panel-state.txt"; }
# Runs show in the background on a fresh panel; its stderr goes to $work/err.
start_show() {
  rm -rf "$panel"
  local config=$1
  shift
  $runner "$klavctl" --sim "$(win "$panel")" show "$(win "$config")" "$@" 2>"$work/err" >"$work/out" &
  pid=$!
}
# Waits up to 20 s for a condition.
wait_for() { for _ in $(seq 200); do eval "$1" && return 0; sleep 0.1; done; return 1; }
lines() { grep -c "$1" "$work/err"; }

cat >"$work/still.toml" <<'TOML'
interval = 0.1
[[page]]
widget = [ { type = "bar", x = 10, y = 10, width = 100, height = 20, value = 25 } ]
TOML
cat >"$work/clock.toml" <<'TOML'
interval = 1
[[page]]
widget = [ { type = "text", x = 0, y = 0, text = "{time:%H:%M:%S}", size = 30 } ]
TOML

# Frames whose pixels do not change are uploaded once; a clock that changes at every frame
# (whole-second frames keep in step with the clock) is uploaded at every frame.
start_show "$work/still.toml" --frames 6; wait $pid; status=$?
check "unchanging frames store one file" '[ "$status" = 0 ] && [ "$(stored)" = 1 ]'
check "one line per change of state, none per frame" '[ "$(wc -l <"$work/err")" = 1 ] && [ "$(lines "panel found")" = 1 ]'
start_show "$work/clock.toml" --frames 3; wait $pid
check "a changing clock stores a file at every frame" '[ "$(stored)" = 3 ]'

# The panel unplugged in the middle: one line when lost, found again, and the frames go on.
start_show "$work/clock.toml" --frames 8
wait_for '[ "$(stored)" -ge 2 ]'
touch "$panel/unplugged"
wait_for 'grep -q "panel lost" "$work/err"'
during=$(stored)
sleep 1
rm "$panel/unplugged"
wait $pid; status=$?
check "an unplugged panel is lost and found again" '[ "$(lines "panel lost")" = 1 ] && [ "$(lines "panel found")" = 2 ]'
check "the frames go on after the panel is found" '[ "$status" = 0 ] && [ "$(stored)" -gt "$during" ]'

# A still page sends no frame after its first: the panel is still asked after at most 2 s
# whether it is there, lost when unplugged, and sent the frame again once it is back.
start_show "$work/still.toml" --frames 80
wait_for '[ "$(stored)" = 1 ]'
touch "$panel/unplugged"
check "a still page notices the unplug" 'wait_for "grep -q \"panel lost\" \"$work/err\""'
rm "$panel/unplugged"
check "a still page sends its frame again after the replug" \
  'wait_for "[ \"\$(lines \"panel found\")\" = 2 ] && [ \"\$(stored)\" = 2 ]"'
wait $pid

# No panel at start: it is searched for until it comes.
rm -rf "$panel"; mkdir -p "$panel"; touch "$panel/unplugged"
$runner "$klavctl" --sim "$(win "$panel")" show "$(win "$work/still.toml")" --frames 40 2>"$work/err" & pid=$!
sleep 1
rm "$panel/unplugged"
wait $pid
check "a panel missing at start is found when it comes" '[ "$(lines "searching again")" = 1 ] && [ "$(lines "panel found")" = 1 ] && [ "$(stored)" = 1 ]'
touch "$panel/unplugged"
k --sim "$(win "$panel")" show "$(win "$work/still.toml")" --once 2>"$work/err"; status=$?
check "--once without a panel fails" '[ "$status" = 1 ]'
rm "$panel/unplugged"

# SIGTERM, and SIGHUP (the terminal closed), end it cleanly with each on_exit: keep leaves the
# panel in dynamic mode with the last picture; builtin gives it back to its built-in pictures.
native && for signal in TERM HUP; do for on_exit in keep builtin; do
  sed "s/^interval = 0.1/interval = 0.1\non_exit = \"$on_exit\"/" "$work/still.toml" >"$work/exit.toml"
  start_show "$work/exit.toml"
  wait_for '[ "$(stored)" = 1 ]'
  kill -$signal $pid; wait $pid; status=$?
  expected=dynamic; [ $on_exit = builtin ] && expected=image
  check "SIG$signal with on_exit $on_exit exits 0 with the panel in $expected mode" '[ "$status" = 0 ] && [ "$(state display-mode)" = $expected ] && grep -q stopped "$work/err"'
done; done

# Another program turns the panel while show runs: one line, and the next frame is drawn for the
# new direction's size (the panel keeps it; show does not turn it back).
start_show "$work/still.toml"
wait_for '[ "$(stored)" = 1 ]'
k --sim "$(win "$panel")" direction 90 >/dev/null
wait_for 'grep -q "turned to 90 degrees by another program" "$work/err"'
wait_for '[ "$(stored)" = 2 ]'
sleep 0.3
kill -TERM $pid; wait $pid
size=$(identify -format %wx%h "$panel/M7-S0-O-R1.png" 2>&1)
check "a panel turned by another program gets a frame for its direction: $size" '[ "$(lines "turned to 90")" = 1 ] && [ "$size" = 320x240 ] && [ "$(state direction)" = 90 ]'
# The built-in dashboard takes its own layout for the new direction (the panel keeps one
# sideways picture for 90 and 270).
rm -rf "$panel"
$runner "$klavctl" --sim "$(win "$panel")" show 2>"$work/err" >/dev/null &
pid=$!
wait_for '[ "$(stored)" -ge 1 ]'
k --sim "$(win "$panel")" direction 270 >/dev/null
wait_for 'grep -q "turned to 270 degrees by another program" "$work/err"'
# Until show reads the direction, its frames are still the upright ones: wait for one after.
after=$(stored)
wait_for '[ "$(stored)" -gt "$after" ]'
kill -TERM $pid; wait $pid
size=$(identify -format %wx%h "$panel/M7-S0-O-R1.png" 2>&1)
check "the built-in dashboard follows a turn with its sideways layout: $size" '[ "$size" = 320x240 ] && [ "$(state direction)" = 270 ]'

# A mistyped name is said once, with the nearest names, after the first two frames; a name the
# system gives is not.
printf 'interval = 0.1\n[[page]]\nwidget = [ { type = "text", text = "{mem.prcent} {mem.percent}" } ]\n' >"$work/slip.toml"
start_show "$work/slip.toml" --frames 5; wait $pid
check "a mistyped name is said once with the nearest name" '[ "$(lines "no value")" = 1 ] && grep -q "no value mem.prcent; did you mean mem.percent?" "$work/err"'

# A changed configuration is read again; one with an error keeps the old one running.
cp "$work/still.toml" "$work/live.toml"
start_show "$work/live.toml"
wait_for '[ "$(stored)" = 1 ]'
sleep 0.2
printf 'interval = 0.1\n[[page]]\nwidget = [ { type = "bar", x = 1, y = 1, width = 5, height = 5, value = 1, colour = "red" } ]\n' >"$work/live.toml"
wait_for 'grep -q "not used" "$work/err"'
sleep 0.5
check "a configuration with an error keeps the old page" '[ "$(stored)" = 1 ] && kill -0 $pid && grep -q "live.toml:3:.*no key .colour." "$work/err"'
sed 's/value = 25/value = 75/' "$work/still.toml" >"$work/live.toml"
wait_for 'grep -q "reloaded" "$work/err"'
wait_for '[ "$(stored)" = 2 ]'
check "a good configuration replaces the old one" '[ "$(stored)" = 2 ]'
kill -TERM $pid; wait $pid

# An animated GIF as a widget plays its frames at their own delays, each drawn when it is due,
# though the interval is far longer: the glass, drawn live, shows red, then blue, then red again.
convert -delay 30 -size 240x320 xc:red xc:blue -loop 0 "$work/anim.gif"
cat >"$work/anim.toml" <<'TOML'
interval = 10
[[page]]
widget = [ { type = "image", x = 0, y = 0, width = 240, height = 320, path = "anim.gif" } ]
TOML
export KLAV_SIM_SCREEN=live
start_show "$work/anim.toml" --frames 5
unset KLAV_SIM_SCREEN
seen=
for _ in $(seq 100); do
  colour=$(convert "$panel/screen.png" -crop 1x1+120+160 -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -1)
  case $colour in "#FF0000") c=red ;; "#0000FF") c=blue ;; *) c= ;; esac
  [ -n "$c" ] && [ "${seen##* }" != "$c" ] && seen="$seen $c"
  kill -0 $pid 2>/dev/null || break
  sleep 0.05
done
wait $pid; status=$?
check "a two-frame GIF shows both frames in turn, within the interval: $seen, $(stored) stored" '[ "$status" = 0 ] && [[ "$seen" == " red blue red"* ]] && [ "$(stored)" = 5 ]'

# --values: one JSON object a line per frame, every value with its number, text or null.
KLAV_SYSTEM_ROOT="$fixtures/root" k --sim "$(win "$panel")" show "$(win "$work/still.toml")" --frames 3 --values >"$work/out" 2>/dev/null
host=fixture-host
native || host=$(k --sim "$(win "$panel")" show "$(win "$work/still.toml")" --once --values 2>/dev/null | python3 -c "import json, sys; print(json.loads(sys.stdin.readline())['host.name'])")
check "--values prints one JSON object a frame" '[ "$(wc -l <"$work/out")" = 3 ] && python3 -c "
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
assert lines[-1][\"host.name\"] == sys.argv[2] != \"\", lines[-1]
assert isinstance(lines[-1][\"time\"], float)
assert all(v is None or isinstance(v, (float, int, str)) for l in lines for v in l.values())
" "$work/out" "$host"'

# Pages in turn: a slideshow of two pictures, a clip uploaded once as a video, a picture.
if native; then
mkdir -p "$work/slides"
convert -size 320x240 xc:red "$work/slides/1.png" && convert -size 320x240 xc:blue "$work/slides/2.png"
ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=10 -t 1 "$work/clip.mp4"
cat >"$work/pages.toml" <<'TOML'
interval = 0.1
[[page]]
kind = "slideshow"
path = "slides"
picture_seconds = 0.3
seconds = 1.2
[[page]]
kind = "clip"
path = "clip.mp4"
seconds = 1
[[page]]
kind = "picture"
path = "slides/1.png"
TOML
start_show "$work/pages.toml" --frames 30; wait $pid; status=$?
check "a slideshow, a clip and a picture each reach the panel" '[ "$status" = 0 ] && [ "$(stored)" -ge 5 ] && [ -s "$panel/M7-S0-V-R0.mp4" ] && [ "$(state plays-upright)" = M7-S0-O-R0.png ]'
check "the pages say nothing but the panel found" '[ "$(wc -l <"$work/err")" = 1 ]'
fi

# A slideshow whose folder another user may write: a FIFO swapped in for a picture while it
# runs never stops the frames.
if native; then
mkdir -p "$work/swap-slides"
convert -size 8x8 xc:red "$work/swap-slides/1.png" && cp "$work/swap-slides/1.png" "$work/red.png"
mkfifo "$work/swap-fifo"
printf 'interval = 0.05\n[[page]]\nkind = "slideshow"\npath = "swap-slides"\npicture_seconds = 0.05\n' >"$work/swap.toml"
(while :; do
  cp "$work/red.png" "$work/swap.tmp" && mv -f "$work/swap.tmp" "$work/swap-slides/2.png"
  ln -f "$work/swap-fifo" "$work/swap-link" 2>/dev/null && mv -f "$work/swap-link" "$work/swap-slides/2.png"
done) &
swapper=$!
rm -rf "$panel"
timeout 60 "$klavctl" --sim "$panel" show "$work/swap.toml" --frames 60 2>"$work/err" >/dev/null; status=$?
kill $swapper; wait $swapper 2>/dev/null
check "a slideshow goes on past a FIFO swapped in (status $status)" '[ "$status" = 0 ]'
fi

# [[exec]] programs held in their bounds: a value printed at once by a program whose child
# keeps its output open counts, and neither outlives its first line; a program that prints
# without end costs show little.
if native; then
cat >"$work/exec.toml" <<'TOML'
interval = 0.1
[[exec]]
name = "kids"
command = ["sh", "-c", "sleep 3581.25 & echo 5"]
interval = 0.2
[[exec]]
name = "chatty"
command = ["yes"]
interval = 0.1
[[page]]
widget = [ { type = "text", x = 0, y = 0, text = "{exec.kids} {exec.chatty}" } ]
TOML
TIMEFORMAT=%R+%U+%S
# An empty system root: --values then samples no processes ten times a second, so the time
# measured is show's and its programs', not the sampling of this machine's every process.
mkdir -p "$work/no-system"
{ time KLAV_SYSTEM_ROOT="$work/no-system" k --sim "$panel" show "$work/exec.toml" --frames 30 \
    --values >"$work/out" 2>"$work/err"; } 2>"$work/cpu"
children=$(pgrep -fc "sleep 3581.25")
check "a program's first line is its value although its child runs on: $(tail -1 "$work/out" | head -c 300)" \
  'python3 -c "
import json, sys
last = json.loads(open(sys.argv[1]).readlines()[-1])
assert last[\"exec.kids\"] == 5 and last[\"exec.chatty\"] == \"y\", last
" "$work/out"'
check "no child of a program outlives it ($children left)" '[ "$children" = 0 ]'
check "a program that prints without end costs little (wall+user+system: $(cat "$work/cpu") s)" \
  'python3 -c "import sys; wall, user, system = map(float, sys.argv[1].split(\"+\")); assert user + system < wall / 3" "$(cat "$work/cpu")"'
# Those a failure left behind, each by its number.
for child in $(pgrep -f "sleep 3581.25"); do kill "$child"; done
fi

# Values of a fixture tree drawn: memory a quarter used fills a quarter of its bar; a system
# without swap has no swap share, and its bar shows the dash in place of a fill.
cat >"$work/mem.toml" <<'TOML'
[[page]]
widget = [
  { type = "bar", x = 20, y = 10, width = 200, height = 10, value = "mem.percent", color = "#FF0000", track = "#0000FF" },
  { type = "bar", x = 20, y = 30, width = 200, height = 10, value = "swap.percent", color = "#FF0000", track = "#0000FF" },
]
TOML
if native; then
  KLAV_SYSTEM_ROOT="$fixtures/root" k show "$work/mem.toml" --preview "$work/mem.png"
  red_in_row() { convert "$work/mem.png" -crop "200x1+20+$1" -depth 8 txt:- | grep -c "#FF0000"; }
  check "a bar at 25% of memory fills a quarter of its box" '[ "$(red_in_row 15)" = 50 ]'
  ink_in_swap_bar() { convert "$work/mem.png" -crop 200x10+20+30 -depth 8 txt:- | grep -v '^#' | grep -vc "#0000FF"; }
  check "a value the system cannot give fills nothing and shows the dash" '[ "$(red_in_row 31)" = 0 ] && [ "$(ink_in_swap_bar)" -gt 0 ]'
fi

# Usage and configuration errors end it with status 2 and one sentence naming the place.
printf '[[page]]\nkind = "movie"\n' >"$work/bad.toml"
k --sim "$(win "$panel")" show "$(win "$work/bad.toml")" 2>"$work/err"; status=$?
check "a configuration error is one sentence with file:line:column, status 2" '[ "$status" = 2 ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -q "bad.toml:2:8: a page.s kind is \"movie\", expected" "$work/err"'
k show "$(win "$work/missing.toml")" --preview "$(win "$work/x.png")" 2>"$work/err"; status=$?
check "a missing configuration is an error with status 2" '[ "$status" = 2 ] && grep -q "does not exist" "$work/err"'
k show --frames 0 2>"$work/err"; status=$?
check "--frames 0 is a usage error in words: $status $(cat "$work/err")" \
  '[ "$status" = 2 ] && tr -d "\r" <"$work/err" | grep -qx "klavctl: --frames takes a whole number from 1 up, not 0."'

# --example prints a configuration that reads and draws, its program's line included, on
# either system.
k show --example >"$work/example.toml"
greeting=$(k show "$(win "$work/example.toml")" --preview "$(win "$work/example.png")" --values 2>"$work/err" | python3 -c "import json, sys; print(json.loads(sys.stdin.readline()).get('exec.greeting'))")
check "the example configuration draws, its exec says $greeting: $(cat "$work/err")" '[ -s "$work/example.png" ] && [ "$greeting" = "hello from exec" ]'

# --print-default prints the built-in dashboard for a direction, which reads back; --preview
# --page N draws page N; a page past the last is a usage error.
for direction in 0 90; do
  k show --print-default --direction $direction >"$work/default.toml"
  # Windows writes its lines with CR LF.
  check "--print-default --direction $direction reads back" 'tr -d "\r" <"$work/default.toml" | grep -qx "direction = $direction" && k show "$(win "$work/default.toml")" --preview "$(win "$work/default.png")" 2>/dev/null && [ -s "$work/default.png" ]'
done
printf '[[page]]\nbackground = "red"\n[[page]]\nbackground = "blue"\n' >"$work/two.toml"
k show "$(win "$work/two.toml")" --preview "$(win "$work/page2.png")" --page 2
colour=$(convert "$work/page2.png" -crop 1x1+5+5 -depth 8 txt:- 2>&1 | grep -o "#[0-9A-F]\{6\}" | head -1)
check "--preview --page 2 draws the second page: $colour" '[ "$colour" = "#0000FF" ]'
k show "$(win "$work/two.toml")" --preview "$(win "$work/page3.png")" --page 3 2>"$work/err"; status=$?
check "--page past the last page is a usage error" '[ "$status" = 2 ] && grep -q "past the configuration.s 2 pages" "$work/err"'

if [ $failures -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "show loop test: all checks passed"
