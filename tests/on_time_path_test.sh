#!/usr/bin/env bash
# The way from an on-time character to its echo holds only what the echo
# needs. A whole call of the built chronex against zabsim, with pulses on,
# is traced with strace, thread by thread; in chronex's main thread:
# - between the read that brings an on-time character and the write that
#   sends it back come the printer-port file's two lines and, on a
#   pseudo-terminal, the one check that the transmitter can take a byte
#   (the send limit's): no status poll, nothing else;
# - the wait for a byte to leave (tcdrain) never follows a write at once: it
#   comes right before the next wait on the line, byte or DTR drop, or the
#   release of the device.
set -euo pipefail
build=$(cd "${1:?usage: on_time_path_test.sh BUILD_DIR}" && pwd)
scratch=$(mktemp -d)
zabsim=
cleanup() {
  [ -z "$zabsim" ] || kill "$zabsim" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "on-time path: $*" >&2
  exit 1
}

"$build/zabsim/zabsim" --stops 20 >"$scratch/zabsim.out" &
zabsim=$!
until [ -s "$scratch/zabsim.out" ]; do
  kill -0 $zabsim 2>/dev/null || fail "zabsim did not start"
  sleep 0.1
done
line=$(head -n 1 "$scratch/zabsim.out")
line=${line#CHRONEX_COM1=}
line=${line%% *}
# Tone dialing, COM1, echoing modem, 1200 bit/s, pulses, clocks not set, no
# log.
printf 'T9,5550142\r\n1ehydn\r\nm\r\n1\r\n1' >"$scratch/chronex.cfg"
(cd "$scratch" && CHRONEX_COM1=$line CHRONEX_COM2=$scratch/none CHRONEX_CLOCK=$scratch/clock \
  CHRONEX_LPT=$scratch/lpt TZ=UTC strace -f -ff -qq -o "$scratch/trace" "$build/client/chronex" \
  </dev/null >"$scratch/out" 2>"$scratch/errors") ||
  fail "chronex ended with $?: $(cat "$scratch/out" "$scratch/errors")"

main=$(grep -l '^execve(' "$scratch"/trace.* | head -n 1)
[ -n "$main" ] || fail "no trace of chronex's main thread"
python3 - "$main" "$line" "$scratch/lpt" <<'EOF'
import re
import sys

trace, line, lpt = sys.argv[1:]
calls = [c for c in open(trace).read().splitlines() if re.match(r"[a-z_0-9]+\(", c)]


def opening(path):
    opened = [i for i, c in enumerate(calls) if c.startswith("openat(") and '"%s"' % path in c]
    if not opened:
        sys.exit("on-time path: %s is never opened" % path)
    return opened[-1], calls[opened[-1]].rsplit("= ", 1)[1]


# From the line's set-up to its close: its descriptor stands for it alone.
start, serial = opening(line)
port = opening(lpt)[1]
calls = calls[start:]
calls = calls[:next((i for i, c in enumerate(calls) if c.startswith("close(%s)" % serial)), None)]
on_line = lambda c: c.startswith(("read(%s," % serial, "write(%s," % serial))
echoes = 0
for i, call in enumerate(calls):
    got = re.match(r'read\(%s, "(.*)", \d+\)\s+= \d+$' % serial, call)
    if not got or got.group(1)[-1:] not in "*#":
        continue
    echoed = next(j for j in range(i + 1, len(calls)) if on_line(calls[j]))
    between = [re.sub(r"\(.*", "", c) for c in calls[i + 1:echoed]]
    expected = ["write", "write", "ppoll"]
    if (between != expected or not all(c.startswith("write(%s," % port) for c in calls[i + 1:i + 3])
            or "events=POLLOUT" not in calls[i + 3]
            or not calls[echoed].startswith('write(%s, "%s", 1)' % (serial, got.group(1)[-1]))):
        sys.exit("on-time path: after %s\n  came %s" % (call, "\n  ".join(calls[i + 1:echoed + 1])))
    echoes += 1
if echoes < 5:
    sys.exit("on-time path: only %d on-time characters were read and echoed" % echoes)

for i, call in enumerate(calls):
    if not call.startswith("ioctl(%s, TCSBRK" % serial):
        continue
    after = calls[i + 1] if i + 1 < len(calls) else ""
    if not after.startswith(("ppoll([{fd=%s," % serial, "ioctl(%s, TIOCMBIC" % serial,
                             "ioctl(%s, TCSETS" % serial, "ioctl(%s, SNDCTL_TMR_START or TCSETS" % serial,
                             "write(%s," % serial)):
        sys.exit("on-time path: a drain of the line is followed by %s" % after)
print("on-time path: %d echoes, each right after the printer-port writes" % echoes)
EOF
