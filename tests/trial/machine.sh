# shellcheck shell=bash
# The power-cut trial's VM: Debian's kernel, an initramfs of busybox and the programs under
# test, and a run of qemu watched until it is done; sourced by scripts/power-cut-trial, which
# sets program, work, trial_files, accel, files, cuts and sudo.

# The modules the VM loads, with what they need: the virtual disk, device-mapper, the file
# systems and their character sets (vfat loads its default, ascii, even with utf8). ext4 asks the crypto layer for crc32c when it mounts.
readonly trial_modules=(virtio_pci virtio_blk dm-mod vfat exfat ext4 crc32c_generic nls_cp437 nls_ascii nls_utf8 nls_iso8859-1)
# The programs copied into /usr/bin beside busybox, each with the shared libraries ldd names.
readonly trial_programs=(dmsetup script setpriv mkfs.vfat fsck.vfat mkfs.exfat fsck.exfat mke2fs e2fsck)
# A region of the disk holds one file system, the songs and room for a new version.
region_mib=$((files * 2 + 32 > 64 ? files * 2 + 32 : 64))

# The kernel package linux-image-amd64 stands for now.
kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}

# Debian's current kernel package, unpacked into DIR (once), its modules.dep made. A machine
# whose package lists were never fetched learns of it after an update.
fetch_kernel() {
  local dir=$1
  [[ -f $dir/vmlinuz && -d $dir/root/lib/modules ]] && return 0
  local package
  package=$(kernel_package)
  [[ -n $package ]] || { "${sudo[@]}" apt-get update -qq && package=$(kernel_package); }
  [[ -n $package ]] || return 1
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && apt-get download -qq "$package" 2>/dev/null) || return 1
  dpkg-deb -x "$dir"/"$package"_*.deb "$dir/root" || return 1
  depmod -b "$dir/root" "${package#linux-image-}" || return 1
  cp "$dir/root/boot/vmlinuz-${package#linux-image-}" "$dir/vmlinuz"
}

# MODULE's file and, before it, those it needs, in the order they load, as modules.dep lists
# them (every module's needs, the last loaded first).
module_files() {
  awk -v wanted="$1" -F': *' '
    { name = $1; sub(/.*\//, "", name); sub(/\.ko.*$/, "", name); gsub(/_/, "-", name) }
    name == wanted {
      count = split($2, needs, " ")
      for (i = count; i >= 1; i--) print needs[i]
      print $1
    }' "$modules_dir/modules.dep"
}

copy_with_libraries() {
  local file=$1 into=$2 library
  cp -L "$file" "$into/usr/bin/" || exit 2
  for library in $(ldd "$file" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }'); do
    [[ -e $into$library ]] || cp -L --parents "$library" "$into" || exit 2
  done
}

# The initramfs every VM boots: busybox, the programs, the modules, the trial's init.
build_base_image() {
  local image=$1 rootfs="$work/rootfs"
  modules_dir=$(echo "$work/kernel/root/lib/modules/"*)
  rm -rf "$rootfs" && mkdir -p "$rootfs"/{bin,usr/bin,modules,etc,proc,sys,dev,tmp,mnt}
  local applet
  for applet in $(/bin/busybox --list); do ln -s busybox "$rootfs/bin/$applet"; done
  rm "$rootfs/bin/busybox"
  cp /bin/busybox "$rootfs/bin/busybox"
  local name
  for name in "${trial_programs[@]}"; do
    copy_with_libraries "$(command -v "$name")" "$rootfs"
  done
  copy_with_libraries "$program/belvane-cli" "$rootfs"
  # Its debugging sections would double the image every VM unpacks.
  strip --strip-debug "$rootfs/usr/bin/belvane-cli"
  [[ -f /etc/mke2fs.conf ]] && cp /etc/mke2fs.conf "$rootfs/etc/"
  local module file
  for module in "${trial_modules[@]}"; do module_files "${module//_/-}"; done | awk '!seen[$0]++' |
    while read -r file; do
      cp "$modules_dir/$file" "$rootfs/modules/" || exit 2
      echo "${file##*/}"
    done >"$rootfs/modules/order"
  cp "$trial_files/init" "$rootfs/init"
  cp "$trial_files/run-variant" "$rootfs/bin/run-variant"
  (cd "$rootfs" && find . -print0 | cpio --null -o -H newc --owner=0:0 --quiet) >"$image"
}

# DIR/initrd: the base image followed by the job, which the kernel unpacks over it: the
# settings, the variant's arguments, the cuts, the songs and apply's input.
make_job() {
  local dir=$1 fs=$2 variant=$3 job="$1/job-root/job"
  mkdir -p "$job"
  printf 'fs=%s\nregion_mib=%s\ncuts=%s\n' "$fs" "$region_mib" "$cuts" >"$job/settings"
  variant_arguments "$variant" /job/apply.json >"$job/args"
  cp "$dir/cuts" "$job/cuts"
  cp -r "$work/songs" "$job/songs"
  cp "$work/expected-$variant/apply.json" "$job/apply.json"
  chmod -R a+rX "$job"
  (cd "$dir/job-root" && find . -print0 | cpio --null -o -H newc --owner=0:0 --quiet) >"$dir/job.cpio"
  cat "$work/base.cpio" "$dir/job.cpio" >"$dir/initrd"
  rm -f "$dir/disk.img"
  truncate -s $(((cuts + 1) * region_mib))M "$dir/disk.img"
}

# Boots the VM in MODE (run or check) on DIR's disk, its console in DIR/MODE.log. A VM that
# says nothing new for five minutes is stopped: KVM has been seen to hang at boot here.
run_machine() {
  local dir=$1 mode=$2 log="$1/$2.log"
  local cpu=max
  [[ $accel == kvm ]] && cpu=host
  qemu-system-x86_64 -accel "$accel" -cpu "$cpu" -m 2048 -smp 2 -nodefaults -no-reboot \
    -display none -monitor none -serial stdio \
    -kernel "$work/kernel/vmlinuz" -initrd "$dir/initrd" \
    -append "console=ttyS0 quiet loglevel=1 panic=-1 trial.mode=$mode" \
    -drive "file=$dir/disk.img,format=raw,if=virtio,cache=unsafe" </dev/null >"$log" 2>&1 &
  local vm=$! said=0 now quiet_since=$SECONDS
  while kill -0 "$vm" 2>/dev/null; do
    sleep 2
    now=$(grep -c '^trial: ' "$log" || true)
    if [[ $now -ne $said ]]; then
      said=$now quiet_since=$SECONDS
    elif ((SECONDS - quiet_since > 300)); then
      echo "power-cut-trial: ${dir##*/}: the $mode VM said nothing for five minutes; stopped" >&2
      kill "$vm"
    fi
  done
  wait "$vm" || true
  grep -q '^trial: done' "$log" && ! grep -q '^trial: error' "$log" ||
    { echo "power-cut-trial: ${dir##*/}: the $mode VM did not finish; see $log" >&2 && return 1; }
}
