#!/usr/bin/env bash
# Boots the distribution's kernel in QEMU (software emulation) with a small initramfs: busybox,
# the kernel's HID modules, its USB gadget modules and dummy_hcd for the USB group, the VM test
# program, klavctl and libklav.so with the shared libraries they need and the loader. The test's closing line comes back over the serial console; this
# script passes only on "N passed, 0 failed" with N above 0.
# Usage: run_vm.sh KERNEL_DIR WORK_DIR VM_TEST KLAVCTL LIBKLAV
# Without the kernel it is skipped (exit 77) with the reason, as a clone set up with the build's
# packages only has none; with KLAV_VM_REQUIRED=1 (scripts/test.sh) that fails instead.
set -euo pipefail
kernel_dir=$1 work=$2 vm_test=$3 klavctl=$4 libklav=$5
modules_wanted=(hid hid-generic uhid)
# The USB road: the gadget framework, a HID function, dummy_hcd joining the gadget to the host
# side, and usbhid.
usb_modules=(configfs libcomposite usb_f_hid dummy_hcd usbhid)

vmlinuz=$(ls "$kernel_dir"/boot/vmlinuz-* 2>/dev/null | head -n 1 || true)
if [ -z "$vmlinuz" ]; then
  echo "skipped: no kernel in $kernel_dir; scripts/setup.sh --test fetches it"
  [ "${KLAV_VM_REQUIRED:-}" = 1 ] && exit 1
  exit 77
fi
release=${vmlinuz##*/vmlinuz-}
modules_dir=$kernel_dir/lib/modules/$release

rm -rf "$work" && mkdir -p "$work/root"
root=$work/root
mkdir -p "$root"/{bin,dev,proc,sys,tmp,klav,lib/modules}
cp /bin/busybox "$root/bin/busybox"

# A module and the modules it needs, those first; one built into the kernel needs nothing.
declare -A placed=()
place_module() {
  local name=$1 file dep
  [ -n "${placed[$name]:-}" ] && return 0
  placed[$name]=1
  file=$(find "$modules_dir/kernel" \( -name "$name.ko" -o -name "$name.ko.xz" -o \
    -name "${name//-/_}.ko" -o -name "${name//-/_}.ko.xz" \) | head -n 1)
  if [ -z "$file" ]; then
    if grep -qE "/(${name}|${name//-/_})\.ko" "$modules_dir/modules.builtin"; then return 0; fi
    echo "module $name is neither built in nor shipped in $modules_dir"
    return 1
  fi
  for dep in $(grep -ao 'depends=[^[:cntrl:]]*' "$file" | head -n 1 | sed 's/^depends=//; s/,/ /g'); do
    place_module "$dep" || return 1
  done
  case $file in
    *.xz) xz -dc "$file" > "$root/lib/modules/$name.ko" ;;
    *) cp "$file" "$root/lib/modules/$name.ko" ;;
  esac
  echo "$name.ko" >> "$root/modules.order"
}
: > "$root/modules.order"
for module in "${modules_wanted[@]}"; do place_module "$module" || exit 1; done
# Without the USB modules the USB group is skipped, visibly, and the uhid groups still run.
for module in "${usb_modules[@]}"; do
  place_module "$module" || echo "the USB group will be skipped"
done

# The programs and every shared library they load, at the paths the loader looks for them.
cp "$vm_test" "$root/klav/klav_vm_test"
cp "$klavctl" "$root/klav/klavctl"
# Under its SONAME, the name the test program and klavctl load.
cp "$libklav" "$root/klav/$(objdump -p "$libklav" | awk '$1 == "SONAME" { print $2 }')"
for binary in "$vm_test" "$klavctl" "$libklav"; do
  for lib in $(ldd "$binary" | grep -oE '/[^ ]+' | grep -v "$(dirname "$libklav")"); do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done
done

cat > "$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for module in $(cat /modules.order); do
  insmod /lib/modules/$module || echo "FAILED: insmod $module"
done
mount -t configfs configfs /sys/kernel/config 2>/dev/null
/klav/klav_vm_test /klav/klavctl
poweroff -f
INIT
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1 > "$work/initramfs.gz")

log=$work/serial.log
status=0
timeout 240 qemu-system-x86_64 -accel tcg -m 512 -smp 1 -display none -monitor none \
  -nic none -no-reboot -serial "file:$log" -kernel "$vmlinuz" -initrd "$work/initramfs.gz" \
  -append "console=ttyS0 quiet panic=-1" || status=$?
tr -d '\r' < "$log"
[ "$status" -eq 124 ] && echo "the virtual machine did not finish within 240 s"
skipped=$(tr -d '\r' < "$log" | grep -E '^usb: the USB group is skipped' || true)
[ -n "$skipped" ] && echo "$skipped"
summary=$(tr -d '\r' < "$log" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -n 1 || true)
if [[ $summary =~ ^([0-9]+)\ passed,\ 0\ failed$ ]] && [ "${BASH_REMATCH[1]}" -gt 0 ]; then
  echo "$summary"
  exit 0
fi
echo "no clean result line from the virtual machine"
exit 1
