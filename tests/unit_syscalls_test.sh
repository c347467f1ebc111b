#!/usr/bin/env bash
# chronex.service lets a call make only the system calls of its
# SystemCallFilter=; one outside it would fail with EPERM under the unit
# alone, where no test runs. So whole calls of the built chronex against
# zabsim, one feeding chronyd's socket and one a shared-memory segment, are
# traced with strace, and every system call they make must be in the filter
# as systemd expands it. A name that is surely outside (reboot) must be found
# outside, so an expansion that lets everything through is seen.
set -euo pipefail
build=$(cd "${1:?usage: unit_syscalls_test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source=$(cd "${2:?usage: unit_syscalls_test.sh BUILD_DIR SOURCE_DIR}" && pwd)
scratch=$(mktemp -d)
shm_unit=
chronyd=
cleanup() {
  [ -z "$chronyd" ] || kill "$chronyd" 2>/dev/null || true
  [ -z "$shm_unit" ] || ipcrm -M $((0x4e545030 + shm_unit)) 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "unit system calls: $*" >&2
  exit 1
}

# The system calls of the groups and names given, one a line.
expand() {
  local name
  for name in "$@"; do
    if [[ "$name" == @* ]]; then
      expand $(systemd-analyze syscall-filter "$name" | sed -n '2,$p' | grep -v '^ *#')
    else
      echo "$name"
    fi
  done
}
filter=$(sed -n 's/^SystemCallFilter=//p' "$source/systemd/chronex.service.in")
[ -n "$filter" ] || fail "chronex.service has no SystemCallFilter="
expand $filter | sort -u >"$scratch/allowed"
! grep -qx reboot "$scratch/allowed" || fail "the filter's expansion allows reboot: $filter"

# A whole call in folder $1 with CHRONEX_REFCLOCK=$2, traced into $1/trace.
# Run in a subshell of its own, whose zabsim ends with it.
traced_call() {
  local dir=$1
  mkdir "$dir"
  "$build/zabsim/zabsim" --lead 0.25 --stops 20 >"$dir/zabsim.out" &
  zabsim=$!
  trap 'kill $zabsim 2>/dev/null || true' EXIT
  until [ -s "$dir/zabsim.out" ]; do
    kill -0 $zabsim 2>/dev/null || fail "zabsim did not start"
    sleep 0.1
  done
  # Tone dialing, COM1, echoing modem, 1200 bit/s, pulses, clocks not set
  # (so that samples go out), no log.
  printf 'T9,5550142\r\n1ehydn\r\nm\r\n1\r\n1' >"$dir/chronex.cfg"
  (cd "$dir" && CHRONEX_COM1=$(head -n 1 zabsim.out) CHRONEX_COM2=$dir/none \
    CHRONEX_CLOCK=$dir/clock CHRONEX_LPT=$dir/lpt CHRONEX_REFCLOCK=$2 TZ=UTC \
    strace -f -qq -o "$dir/trace" "$build/client/chronex" </dev/null >"$dir/out" 2>"$dir/errors") ||
    fail "chronex ended with $?: $(cat "$dir/out" "$dir/errors")"
}

# A unit of the shared-memory clock that nothing uses.
for ((shm_unit = 250; shm_unit > 0; shm_unit--)); do
  ipcs -m | grep -qi "0x$(printf '%08x' $((0x4e545030 + shm_unit)))" || break
done
# The socket's receiver: a chronyd that cannot touch the clock (-x), on a
# private configuration, serving nobody.
printf 'user root\nport 0\ncmdport 0\npidfile %s\nrefclock SOCK %s refid ZAB\n' \
  "$scratch/chronyd.pid" "$scratch/chronex.sock" >"$scratch/chrony.conf"
/usr/sbin/chronyd -x -d -f "$scratch/chrony.conf" >"$scratch/chronyd.log" 2>&1 &
chronyd=$!
for ((i = 0; i < 200; i++)); do
  [ -S "$scratch/chronex.sock" ] && break
  sleep 0.1
done
[ -S "$scratch/chronex.sock" ] || fail "chronyd made no socket: $(cat "$scratch/chronyd.log")"
traced_call "$scratch/sock" "sock:$scratch/chronex.sock" &
sock=$!
traced_call "$scratch/shm" "shm:$shm_unit" &
shm=$!
wait $sock || fail "the call feeding a socket failed"
wait $shm || fail "the call feeding shared memory failed"

cat "$scratch"/sock/trace "$scratch"/shm/trace |
  sed -n 's/^[0-9]* *\([a-z_0-9]*\)(.*/\1/p' | sort -u >"$scratch/used"
grep -qx shmget "$scratch/used" && grep -qx sendto "$scratch/used" ||
  fail "the calls fed neither feed: $(tr '\n' ' ' <"$scratch/used")"
outside=$(comm -23 "$scratch/used" "$scratch/allowed")
[ -z "$outside" ] || fail "chronex makes system calls outside SystemCallFilter=$filter: $outside"
echo "unit system calls: all $(wc -l <"$scratch/used") of a call's are in SystemCallFilter=$filter"
