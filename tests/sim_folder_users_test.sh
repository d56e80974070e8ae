#!/usr/bin/env bash
# A simulated panel's folder that another local user may write, as /tmp/panel may be: that user
# races links into it while the panel's own user runs commands that draw a stored video's
# first frame. No file of the victim's is written (compared byte for byte) and no private clip
# of theirs reaches the screen; the panel's start and klavctl doctor name such a folder. Run
# as root, the test makes the second user with useradd and runs the racing as that user.
#   sim_folder_users_test.sh HOST KLAVCTL   (exit 77: skipped, with the reason)
set -u
host=$1
klavctl=$2
. "$(dirname "$0")/script_kit.sh"
user=klav-race-test

if [ "$(id -u)" -ne 0 ]; then
  echo "sim_folder_users: SKIPPED: a second user can be made only as root"
  exit 77
fi
if ! id "$user" >/dev/null 2>&1 &&
   ! useradd --system --no-create-home --shell /usr/sbin/nologin "$user" 2>/dev/null; then
  echo "sim_folder_users: SKIPPED: cannot create the user $user with useradd"
  exit 77
fi
if ! command -v ffmpeg >/dev/null; then
  echo "sim_folder_users: SKIPPED: no ffmpeg, which draws a stored video's first frame"
  exit 77
fi
as_other=(setpriv --reuid="$user" --regid="$user" --clear-groups --)
chmod 755 "$work"
run() { KLAV_SIM_DIR=$1 timeout 60 "$host" "${@:2}"; }
centre() { convert "$1" -format "%[hex:p{120,160}]" info: 2>/dev/null; }
clip() { ffmpeg -v error -f lavfi -i "color=$1:size=240x320:rate=10" -t 0.5 -c:v libx264 \
  -pix_fmt yuv420p -movflags +faststart -f mp4 "$2"; }

# The victim's own files, readable and writable by them alone.
printf 'the victim alone may write this\n' >"$work/secret" && chmod 600 "$work/secret"
cp "$work/secret" "$work/secret.copy"
clip lime "$work/private.mp4" && chmod 600 "$work/private.mp4"
clip red "$work/red.mp4" && chmod 644 "$work/red.mp4"

folder="$work/panel"
mkdir -m 777 "$folder"
err=$(run "$folder" init dynamic store M7-S0-V-R0.mp4 "$work/red.mp4" 2>&1 >/dev/null); status=$?
check "a shared folder serves: $err" '[ $status -eq 0 ]'
check "the panel's start names the shared folder: $err" \
  '[[ $err == *"the folder $folder can be written by other users (mode 0777)"* ]]'
# The frames' colours as the video codec leaves them.
red='F?0?0?'
lime='0?F?0?'
check "the stored video's first frame is drawn: $(centre "$folder/screen.png")" \
  '[[ $(centre "$folder/screen.png") == $red ]]'
doctor=$("$klavctl" --sim "$folder" doctor 2>&1)
check "klavctl doctor names the shared folder: $doctor" \
  '[[ $doctor == *"warn folder: $folder can be written by other users (mode 0777)"* ]]'

# The other user swaps links to the victim's files in under the names the panel draws from and
# to, and their own copy of the video back, as fast as they can.
cp "$work/red.mp4" "$work/red-other.mp4" && chown "$user:" "$work/red-other.mp4"
"${as_other[@]}" bash -c '
  cd "$1" || exit 1
  while :; do
    ln -sf "$2" .l1 && mv -f .l1 .screen-frame.png
    ln -sf "$3" .l2 && mv -f .l2 M7-S0-V-R0.mp4
    cp "$4" .v && mv -f .v M7-S0-V-R0.mp4
  done' race "$folder" "$work/secret" "$work/private.mp4" "$work/red-other.mp4" 2>/dev/null &
racer=$!
leaked=0
for i in $(seq 20); do
  run "$folder" init direction $((i % 2 * 180)) >/dev/null 2>&1
  [[ $(centre "$folder/screen.png") == $lime ]] && leaked=$((leaked + 1))
done
kill "$racer" 2>/dev/null
wait "$racer" 2>/dev/null
check "the victim's file is byte for byte as it was" 'cmp -s "$work/secret" "$work/secret.copy"'
check "the victim's private clip never reached the screen ($leaked of 20 redraws)" '[ $leaked -eq 0 ]'

# A folder another user owns is named too; the victim's own folder is not.
mkdir -m 755 "$work/theirs" && chown "$user:" "$work/theirs"
err=$(run "$work/theirs" init 2>&1 >/dev/null)
check "a folder owned by another user is named: $err" \
  '[[ $err == *"$work/theirs is owned by user $(id -u "$user")"* ]]'
mkdir -m 700 "$work/own"
err=$(run "$work/own" init 2>&1 >/dev/null)
check "the victim's own folder is not named: $err" '[ -z "$err" ]'
doctor=$("$klavctl" --sim "$work/own" doctor 2>&1)
check "klavctl doctor finds the own folder the victim's alone: $doctor" \
  '[[ $doctor == *"ok   folder: $work/own is yours alone"* ]]'

if [ "$failures" -eq 0 ]; then echo "sim_folder_users: every check passed"; fi
exit $((failures > 0))
