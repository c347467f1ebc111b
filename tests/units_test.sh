#!/usr/bin/env bash
# The systemd units, installed into a scratch prefix from the build tree,
# pass `systemd-analyze verify` offline: the service's program exists where
# it says, and its manual pages are found; so does the service with the
# example drop-in for a chrony site, with the drop-ins chronex(8) shows, and
# with the README's OnFailure= example (the blocks marked "<!-- unit-test
# FILE -->"). The service calls only where its chronex.cfg is. A service
# that names a missing program
# must fail the same check, so a verify that checks nothing is seen.
# The retries end: the start limit is reached before the spacing of the
# retries outlasts it. The service's confinement keeps `systemd-analyze
# security` at 2.5 or lower, and the same service without it rates higher.
set -euo pipefail
build=${1:?usage: units_test.sh BUILD_DIR SOURCE_DIR}
source=${2:?usage: units_test.sh BUILD_DIR SOURCE_DIR}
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

# The site's drop-in, where systemctl edit would put it.
site=$scratch/site
mkdir -p "$site/chronex.service.d"
cp "$units/chronex.service" "$site/"
cp "$scratch/prefix/share/doc/chronex/examples/chronex-chrony.conf" \
  "$site/chronex.service.d/chrony.conf"
out=$(verify "$site/chronex.service") && [ -z "$out" ] || {
  echo "systemd-analyze verify, with the chrony drop-in: $out" >&2
  exit 1
}

# The drop-ins chronex(8) shows, as a reader copies them from the page: each
# example that begins with [Service], rendered by groff on its own, with the
# chrony drop-in beside them.
examples=0
while IFS= read -r -d '' example; do
  examples=$((examples + 1))
  printf '.TH X 8\n.EX\n%s\n.EE\n' "$example" | groff -man -Tutf8 -P-cbou 2>/dev/null |
    grep -v -e 'X(8)' -e '^ *$' >"$site/chronex.service.d/example$examples.conf"
done < <(gzip -dc "$scratch/prefix/share/man/man8/chronex.8.gz" |
  awk '/^\.EX$/ { getline; if ($0 == "[Service]") { text = $0; keep = 1 }; next }
       keep && /^\.EE$/ { printf "%s%c", text, 0; keep = 0; next }
       keep { text = text "\n" $0 }')
[ "$examples" -ge 2 ] || {
  echo "chronex(8) shows $examples drop-ins that begin with [Service], not the two or more it has" >&2
  exit 1
}
out=$(verify "$site/chronex.service") && [ -z "$out" ] || {
  echo "systemd-analyze verify, with chronex(8)'s drop-ins:" >&2
  cat "$site/chronex.service.d"/example*.conf >&2
  echo "$out" >&2
  exit 1
}

# Without chronex.cfg in the folder the call runs in, the start is skipped.
folder=$(sed -n 's/^WorkingDirectory=//p' "$units/chronex.service")
condition=$(sed -n 's/^ConditionPathExists=//p' "$units/chronex.service")
if [ "$condition" != "$folder/chronex.cfg" ]; then
  echo "ConditionPathExists=$condition does not name $folder/chronex.cfg" >&2
  exit 1
fi

# The README's OnFailure= example: its unit and its drop-in, as written.
failing=$scratch/failing
mkdir -p "$failing/chronex.service.d"
cp "$units/chronex.service" "$failing/"
awk -v dir="$failing" '
  /^<!-- unit-test [^ ]+ -->$/ { file = dir "/" $3; next }
  file != "" && /^```/ { if (inside) { file = ""; inside = 0 } else inside = 1; next }
  inside { print > file }' "$source/README.md"
[ -s "$failing/chronex-failed.service" ] && [ -s "$failing/chronex.service.d/on-failure.conf" ] || {
  echo "README.md: no OnFailure= example marked for this test" >&2
  exit 1
}
out=$(verify "$failing/chronex.service" "$failing/chronex-failed.service") && [ -z "$out" ] || {
  echo "systemd-analyze verify, the README's OnFailure= example: $out" >&2
  exit 1
}
grep -qx 'OnFailure=chronex-failed.service' "$failing/chronex.service.d/on-failure.conf"

# A setting of the service, in microseconds.
microseconds() {
  local value
  value=$(sed -n "s/^$1=//p" "$units/chronex.service")
  systemd-analyze timespan "$value" | sed -n 's/^ *μs: //p'
}
burst=$(sed -n 's/^StartLimitBurst=//p' "$units/chronex.service")
spacing=$(microseconds RestartSec)
interval=$(microseconds StartLimitIntervalSec)
if ! [ "$burst" -ge 2 ] || ! [ $(((burst - 1) * spacing)) -lt "$interval" ]; then
  echo "retries every $spacing us are not bounded by $burst starts in $interval us" >&2
  exit 1
fi

# The overall exposure, times ten (2.5 is 25).
exposure() {
  systemd-analyze security --offline=true "$1" 2>&1 |
    sed -n 's/.*Overall exposure level for .*: \([0-9]*\)\.\([0-9]\).*/\1\2/p'
}
confined=$(exposure "$units/chronex.service")
mkdir "$scratch/open"
sed '/^# Confinement/,$d' "$units/chronex.service" >"$scratch/open/chronex.service"
open=$(exposure "$scratch/open/chronex.service")
if [ -z "$confined" ] || [ "$confined" -gt 25 ] || [ -z "$open" ] || [ "$open" -le 25 ]; then
  echo "systemd-analyze security: ${confined:-?} tenths confined, ${open:-?} without it" >&2
  systemd-analyze security --offline=true "$units/chronex.service" >&2 || true
  exit 1
fi

mkdir "$scratch/broken"
sed "s|^ExecStart=.*|ExecStart=$scratch/missing/chronex|" "$units/chronex.service" \
  >"$scratch/broken/chronex.service"
if verify "$scratch/broken/chronex.service" >/dev/null; then
  echo "systemd-analyze verify passed a service whose program is missing" >&2
  exit 1
fi
echo "units: chronex.service and chronex.timer verified; exposure $((confined / 10)).$((confined % 10))"
