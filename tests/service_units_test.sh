#!/usr/bin/env bash
# The service files as systemd and udev read them: both show units verify without a word, the
# sysusers.d file makes the user the system unit runs as, and the udev rule's syntax is checked
# where the installed udevadm can (it says so when it cannot).
#   service_units_test.sh SOURCE_DIR BIN_DIR
set -u
source_dir=$1 bin_dir=$2
. "$(dirname "$0")/script_kit.sh"

for unit in klavctl-show klavctl-show-system; do
  sed "s|@KLAV_BIN_DIR@|$bin_dir|g" "$source_dir/packaging/$unit.service.in" >"$work/$unit.service"
  said=$(systemd-analyze verify "$work/$unit.service" 2>&1); status=$?
  check "systemd-analyze verify $unit.service: $said" '[ $status -eq 0 ] && [ -z "$said" ]'
  check "$unit.service does not restart after a configuration error" 'grep -qx "RestartPreventExitStatus=2" "$work/$unit.service"'
done

mkdir -p "$work/root/etc"
systemd-sysusers --root="$work/root" "$source_dir/packaging/klav-sysusers.conf" >/dev/null 2>&1
user=$(sed -n 's/^User=//p' "$work/klavctl-show-system.service")
group=$(sed -n 's/^Group=//p' "$work/klavctl-show-system.service")
check "sysusers.d makes the system unit's user $user and group $group" 'grep -q "^$user:" "$work/root/etc/passwd" && grep -q "^$group:" "$work/root/etc/group"'
rule=$source_dir/packaging/70-klav.rules
check "every line of the udev rule gives the node to the seat's user and to the group $group" '[ "$(grep -c "^SUBSYSTEM" "$rule")" -gt 0 ] && ! grep "^SUBSYSTEM" "$rule" | grep -v "TAG+=\"uaccess\", GROUP=\"$group\", MODE=\"0660\"$"'

if udevadm verify --help >/dev/null 2>&1; then
  said=$(udevadm verify "$rule" 2>&1); status=$?
  check "udevadm verify 70-klav.rules: $said" '[ $status -eq 0 ]'
else
  echo "skipped: udevadm verify of 70-klav.rules (udev $(udevadm --version) has no verify)"
fi

if [ $failures -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "service units: all checks passed"
