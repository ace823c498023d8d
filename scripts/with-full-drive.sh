#!/usr/bin/env bash
# Runs a command with drive Y: of the current Wine prefix on a small disk that
# is already full, named in ZELVORIA_FULL_DRIVE for the save tests. Where no
# disk can be mounted (not root, or no right to mount), runs the command
# without it, and the save tests leave that case out. Run through
# scripts/with-wine.sh.
set -euo pipefail

disk=$(mktemp -d /tmp/zelvoria-full.XXXXXX)
drive="$WINEPREFIX/dosdevices/y:"
cleanup() {
  rm -f "$drive"
  umount "$disk" 2>/dev/null || true
  rmdir "$disk" 2>/dev/null || true
}
trap cleanup EXIT
trap "exit 130" INT TERM

if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=64k tmpfs "$disk" 2>/dev/null; then
  # Filled to the last block: any write after this fails with "disk full".
  dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null || true
  ln -sfn "$disk" "$drive"
  export ZELVORIA_FULL_DRIVE='Y:\'
else
  echo "with-full-drive: no disk could be mounted; the disk-full save is left out" >&2
fi

set +e
"$@"
status=$?
set -e
exit $status
