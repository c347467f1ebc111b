#!/usr/bin/env bash
# The systemd units, installed into a scratch prefix from the build tree,
# pass `systemd-analyze verify` offline: the service's program exists where
# it says, and its manual pages are found. A service that names a missing
# program must fail the same check, so a verify that checks nothing is seen.
set -euo pipefail
build=${1:?usage: units_test.sh BUILD_DIR}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
units=$scratch/prefix/lib/systemd/system
grep -qx "ExecStart=$scratch/prefix/sbin/chronex" "$units/chronex.service"

verify() {
  MANPATH=$scratch/prefix/share/man systemd-analyze verify "$@" 2>&1
}
out=$(verify "$units/chronex.service" "$units/chronex.timer") || {
  echo "$out" >&2
  exit 1
}
if [ -n "$out" ]; then
  echo "systemd-analyze verify warns:" >&2
  echo "$out" >&2
  exit 1
fi

mkdir "$scratch/broken"
sed "s|^ExecStart=.*|ExecStart=$scratch/missing/chronex|" "$units/chronex.service" \
  >"$scratch/broken/chronex.service"
if verify "$scratch/broken/chronex.service" >/dev/null; then
  echo "systemd-analyze verify passed a service whose program is missing" >&2
  exit 1
fi
echo "units: chronex.service and chronex.timer verified"
