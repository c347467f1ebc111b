#!/usr/bin/env bash
# The Debian package: built with CPack from the build tree, listed, unpacked
# into a scratch folder (nothing is installed on this machine), and its
# programs run from there: chroncfg writes a chronex.cfg, and chronex makes a
# whole call against the unpacked zabsim, on a clock file and a printer-port
# file, and chronex-history reports it. The maintainer scripts are run on
# the unpacked tree (DPKG_ROOT), where the real deb-systemd-helper records and
# then purges the link of a timer enabled there. lintian's report is shown;
# an error or a warning fails the test.
set -euo pipefail
build=$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)
scratch=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$scratch"' EXIT
fail() {
  echo "package: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/chronex_*.deb)
echo "== $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb" | tee "$scratch/contents"
for path in usr/sbin/chronex usr/sbin/chroncfg usr/bin/zabsim usr/bin/chronex-history \
  usr/share/man/man1/chronex-history.1.gz usr/share/man/man8/chronex.8.gz usr/share/man/man8/chroncfg.8.gz \
  usr/share/man/man5/chronex.cfg.5.gz usr/share/man/man1/zabsim.1.gz \
  lib/systemd/system/chronex.service lib/systemd/system/chronex.timer \
  usr/share/doc/chronex/README.md usr/share/doc/chronex/copyright \
  usr/share/doc/chronex/examples/chrony.conf usr/share/doc/chronex/examples/chronex-chrony.conf; do
  grep -q " \./$path\$" "$scratch/contents" || fail "$path is missing"
done
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependencies computed"
dpkg-deb -f "$deb" Depends | grep -q 'init-system-helpers' || fail "no dependency on init-system-helpers"
control=$scratch/control
dpkg-deb -e "$deb" "$control"
for script in postinst prerm postrm; do
  [ -x "$control/$script" ] || fail "no maintainer script $script"
  sh -n "$control/$script" || fail "$script is not a shell script"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
grep -qx 'ExecStart=/usr/sbin/chronex' "$root/lib/systemd/system/chronex.service" ||
  fail "chronex.service does not name /usr/sbin/chronex"

for program in sbin/chronex sbin/chroncfg bin/zabsim bin/chronex-history; do
  version=$("$root/usr/$program" --version)
  [[ "$version" == "$(basename "$program") 1.0.0 (built "* ]] || fail "$program --version: $version"
done

# chroncfg from the package: tone, 9 for an outside line, COM1, echoing
# modem, 1200 bit/s, no pulses, set, log; Universal time, no daylight
# saving, a CMOS clock.
call=$scratch/call
mkdir "$call"
printf 'T\n9\nn\n\n1\nE\nh\nn\ns\ny\nz\nn\ny\n' | (cd "$call" && "$root/usr/sbin/chroncfg" >/dev/null)
[ "$(od -An -c "$call/chronex.cfg" | tr -s ' \n' ' ')" = \
  "$(printf 'T9, 555 0142\r\n1ehnsa\r\nz\r\n0\r\n1' | od -An -c | tr -s ' \n' ' ')" ] ||
  fail "chroncfg wrote: $(od -c "$call/chronex.cfg")"

# A whole call of the unpacked chronex against the unpacked zabsim.
"$root/usr/bin/zabsim" --stops 18 >"$scratch/zabsim.out" &
until [ -s "$scratch/zabsim.out" ]; do
  kill -0 $! 2>/dev/null || fail "zabsim did not start"
  sleep 0.1
done
printf 'dos 3600\r\ncmos -3600\r\n' >"$call/clock"
status=0
(cd "$call" && TZ=UTC CHRONEX_COM1=$(head -n 1 "$scratch/zabsim.out") \
  CHRONEX_COM2="$call/no-com2" CHRONEX_CLOCK="$call/clock" CHRONEX_LPT="$call/lpt" \
  "$root/usr/sbin/chronex" </dev/null >"$call/out") || status=$?
[ "$status" -eq 0 ] || fail "chronex ended with $status: $(cat "$call/out")"
grep -q 'Computer clock set.' "$call/out" && grep -q 'CMOS clock set.' "$call/out" ||
  fail "the clocks were not set: $(cat "$call/out")"
grep -q '    60.00m   -60.00m' "$call/chronex.dif" || fail "chronex.dif: $(cat "$call/chronex.dif")"
echo "== the unpacked chronex made a call against the unpacked zabsim"
(cd "$call" && "$root/usr/bin/chronex-history" >"$call/history" 2>"$call/history.err") ||
  fail "chronex-history: $(cat "$call/history.err")"
grep -q '^chronex.dif: 1 call, ' "$call/history" || fail "chronex-history: $(cat "$call/history")"
grep -qE '60\.00m|\+1 h 00 min' "$call/history" || fail "chronex-history: $(cat "$call/history")"
echo "== the unpacked chronex-history reported it"

# The maintainer scripts on the unpacked tree as the system's root
# (DPKG_ROOT), with what dpkg tells them: an install enables nothing; once a
# site enabled the timer there, an upgrade records its link, a removal keeps
# it, the purge removes it.
maintainer_script() { # SCRIPT ARGUMENTS...
  local script=$1
  shift
  DPKG_ROOT=$root DPKG_MAINTSCRIPT_PACKAGE=chronex DPKG_MAINTSCRIPT_NAME=$script \
    "$control/$script" "$@" || fail "$script $* failed"
}
link=$root/etc/systemd/system/timers.target.wants/chronex.timer
maintainer_script postinst configure
[ ! -e "$link" ] && [ ! -L "$link" ] || fail "the install enabled the timer"
systemctl --root="$root" enable chronex.timer >/dev/null 2>&1 ||
  fail "systemctl --root could not enable the unpacked timer"
[ -L "$link" ] || fail "no link after systemctl enable"
maintainer_script postinst configure 1.0.0
[ -L "$link" ] || fail "the upgrade removed the site's link"
maintainer_script prerm remove
maintainer_script postrm remove
[ -L "$link" ] || fail "a removal (not a purge) took the link"
maintainer_script postrm purge
[ ! -e "$link" ] && [ ! -L "$link" ] || fail "the purge left $link"
echo "== the maintainer scripts kept the timer's link on removal and purged it"

echo "== lintian"
lintian "$deb" 2>/dev/null | tee "$scratch/lintian" || true
if grep -q '^[EW]:' "$scratch/lintian"; then fail "lintian reports errors or warnings"; fi
echo "== lintian: no errors, no warnings"
