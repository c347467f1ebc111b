#!/usr/bin/env bash
# The commands a newcomer runs first must not rot: runs the README's command
# blocks marked "<!-- readme-test -->", in order and in one shell, in a
# scratch copy of the checkout, then checks what the example left behind.
#
# Safety: the example gives chronex a pseudo-terminal, a clock file and a
# printer-port file of its own. Should a block ever run chronex without
# them, the variables set here still keep it off the real clocks and devices
# (and the checks below then fail).
#
# The build the README shows compiles every file, as it would on a new
# machine, but through the compiler cache of the build folder BUILD_DIR when
# there is one (scripts/test keeps one there): each object is then the one
# that the same compiler made from the same source with the same options, and
# the build takes seconds instead of minutes. Configuring, linking and
# installing are done as a user does them.
set -euo pipefail
usage="usage: readme_commands_test.sh SOURCE_DIR [BUILD_DIR]"
top=$(cd "${1:?$usage}" && pwd)
cache=${2:+$2/ccache}
scratch=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$scratch"' EXIT

mkdir "$scratch/src"
tar -C "$top" --exclude='./build*' --exclude=./.git --exclude=./try --exclude=./staged -cf - . | tar -C "$scratch/src" -xf -
awk '/^<!-- readme-test -->$/ { marked = 1; next }
     marked && /^```/ { if (inside) { marked = inside = 0 } else inside = 1; next }
     inside { print }' "$top/README.md" >"$scratch/commands.sh"
if [ ! -s "$scratch/commands.sh" ]; then
  echo "no marked command blocks in README.md" >&2
  exit 1
fi

if [ -n "$cache" ] && [ -d "$cache" ] && command -v ccache >/dev/null; then
  # Paths relative to the copy, as the build folder's are to the checkout;
  # nothing new is stored.
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_DIR=$cache CCACHE_BASEDIR=$scratch/src \
    CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1 CCACHE_READONLY=1
fi
export CHRONEX_COM1="$scratch/no-com1" CHRONEX_COM2="$scratch/no-com2"
export CHRONEX_CLOCK="$scratch/guard-clock" CHRONEX_LPT="$scratch/guard-lpt"
echo "== running the README's marked commands in $scratch/src"
(cd "$scratch/src" && bash -euo pipefail -x "$scratch/commands.sh") </dev/null

fail() {
  echo "README example: $*" >&2
  exit 1
}
cd "$scratch/src"
[ ! -e "$scratch/guard-clock" ] || fail "chronex ran without the example's clock file"
# The logged offsets are those the example's clock file started with: the
# DOS clock 267.3 s slow (less the moment it is read after the on-time
# character), the CMOS clock 41 s fast.
tr -d '\r' <try/chronex.dif | awk 'NR == 1 && $3 ~ /s$/ && $3 + 0 >= -267.3 && $3 + 0 < -267 &&
                                   $4 == "41.00s" { ok = 1 } END { exit !ok }' ||
  fail "chronex.dif: $(cat try/chronex.dif)"
# The state of the site: the call that did all it was asked, and the
# offsets it logged before it set both clocks.
grep -qx 'chronex-state 1' try/chronex.state && grep -q '^last-call .* 0$' try/chronex.state &&
  grep -Eq '^logged [0-9T:Z-]+ -267\.[0-9]{6} \+41 computer\+cmos$' try/chronex.state ||
  fail "chronex.state: $(cat try/chronex.state)"
# Both clocks set to the service's time: within half a second of the system
# clock (the example runs zabsim on the system clock's UTC).
awk '{ v = $2 < 0 ? -$2 : $2; if (v > 0.5) bad = 1 } END { exit bad }' try/clock ||
  fail "clocks not set to the service's time: $(tr -d '\r' <try/clock)"
[ -x staged/sbin/chroncfg ] && [ -x staged/bin/zabsim ] && [ -x staged/bin/chronex-history ] ||
  fail "the programs are not installed under staged/"
grep -qx "ExecStart=$PWD/staged/sbin/chronex" staged/lib/systemd/system/chronex.service ||
  fail "chronex.service does not name the installed chronex"
echo "README commands: all ran, the example set both clocks"
