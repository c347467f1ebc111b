#!/usr/bin/env python3
"""Whole calls of chronex on a real kernel (scripts/vm): the 8250 driver
behind /dev/ttyS1, the MC146818 RTC, ppdev and a system clock that is really
set, and disciplined by a chronyd without -x; in a QEMU guest, so the host's
own clock and devices are never touched.

    vm_test.py BUILD_DIR [TEST]

Each test class boots one guest for one call and checks what the call did
there. Where a pseudo-terminal call is the reference (the statuses and
messages of a failed call), the same call is made against zabsim on a pty on
the host, with a clock file and a printer-port file. Bounds on time in here
only say how close a clock must come; no test depends on how fast the
machine is, and the waits are generous (a guest boots in 10 to 30 s under
TCG on a shared machine).
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = None  # set from the command line

# Tone dialing, COM1, echoing modem, 1200 bit/s, pulses, set or only compare
# ("s"/"d"), log or not ("a"/"n"); Universal time as the guest's TZ, no
# daylight saving, a CMOS clock.
SETTING_CFG = r"T9,5550142\r\n1ehysa\r\nz\r\n0\r\n1"
COMPARING_CFG = r"T9,5550142\r\n1ehydn\r\nz\r\n0\r\n1"
# Without pulses a call ends once the clocks are compared.
PLAIN_CFG = r"T9,5550142\r\n1ehnsa\r\nz\r\n0\r\n1"
# A guest, its boot and a call of a minute, on a machine loaded many times
# over: the bound only guards against a hang.
VM_TIMEOUT_S = 900


def vm_call(zabsim_options, *options):
    """`scripts/vm call --zabsim=ZABSIM_OPTIONS OPTIONS --json`: its JSON object."""
    done = subprocess.run(
        [os.path.join(TOP, "scripts", "vm"), "--build", BUILD, "call",
         "--zabsim=" + zabsim_options, *options, "--json"],
        stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=VM_TIMEOUT_S)
    if done.returncode != 0:
        raise AssertionError(f"scripts/vm call {options} failed:\n{done.stderr}")
    return json.loads(done.stdout.splitlines()[-1])


def pty_call(zabsim_options, cfg):
    """The same call on a pseudo-terminal: (status, stdout, stderr)."""
    scratch = tempfile.mkdtemp()
    try:
        with open(os.path.join(scratch, "chronex.cfg"), "wb") as f:
            f.write(cfg.replace(r"\r", "\r").replace(r"\n", "\n").encode())
        zabsim = subprocess.Popen(
            [os.path.join(BUILD, "zabsim", "zabsim"), "--rate", "1200", *zabsim_options],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        try:
            pty = zabsim.stdout.readline().decode().strip()
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC",
                   "CHRONEX_COM1": pty, "CHRONEX_COM2": os.path.join(scratch, "no-com2"),
                   "CHRONEX_CLOCK": os.path.join(scratch, "clock"),
                   "CHRONEX_LPT": os.path.join(scratch, "lpt"), "CHRONEX_LOCKDIR": scratch}
            done = subprocess.run([os.path.join(BUILD, "client", "chronex")], cwd=scratch,
                                  env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=VM_TIMEOUT_S)
            # As the guest's files are read: CR LF kept.
            return (done.returncode, done.stdout.decode(errors="replace"),
                    done.stderr.decode(errors="replace"))
        finally:
            zabsim.terminate()
            zabsim.wait()
            zabsim.stdout.close()
    finally:
        shutil.rmtree(scratch)


def dif_offsets(line):
    """The two offsets of a chronex.dif line, in seconds."""
    units = {"s": 1, "m": 60, "h": 3600, "d": 86400}
    fields = re.fullmatch(r"\d\d-\d\d-\d\d \d\d:\d\d:\d\d +(\S+)([smhd]) +(\S+)([smhd])\r\n",
                          line)
    assert fields, repr(line)
    return (float(fields.group(1)) * units[fields.group(2)],
            float(fields.group(3)) * units[fields.group(4)])


class ASettingCall(unittest.TestCase):
    """The guest's clock 4 min 27.3 s slow and its RTC 61 s fast: both are
    set for real, and the port is left as it was found."""

    @classmethod
    def setUpClass(cls):
        cls.call = vm_call("--stops 18", "--clock-offset", "-267.3", "--rtc-offset", "61",
                           "--cfg", SETTING_CFG)

    def test_sets_the_system_clock_and_the_rtc(self):
        call = self.call
        self.assertEqual(call["status"], 0, call["stdout"] + call["stderr"])
        self.assertIn("\n Computer clock set.", call["stdout"])
        self.assertIn("\n CMOS clock set.", call["stdout"])
        # zabsim keeps the host's time: the system clock is set to the
        # service's second plus a tenth, as a pty call sets its clock file,
        # the line's delay through socat, QEMU and the driver a few ms of it.
        self.assertAlmostEqual(call["clock_offset_s"], 0.1, delta=0.02)
        # QEMU's RTC keeps its own phase of the second.
        self.assertLess(abs(call["rtc_offset_s"]), 1)

    def test_logs_the_offsets_the_guest_started_with(self):
        call = self.call
        system, rtc = dif_offsets(call["dif"])
        self.assertAlmostEqual(call["clock_offset_start_s"], -267.3, delta=0.002)
        self.assertAlmostEqual(system, -267.3, delta=0.02)
        # The RTC starts on QEMU's phase of the second, and is read in whole
        # seconds.
        self.assertAlmostEqual(call["rtc_offset_start_s"], 61, delta=1)
        self.assertLess(abs(rtc - call["rtc_offset_start_s"]), 1)

    def test_pulses_the_printer_port_at_each_line_on_the_second(self):
        # The probe at the start, then one pulse at each of the 15 time
        # codes (the three lines of text come in with the first), as on a pty.
        times = self.call["pulse_times_s"]
        self.assertEqual(self.call["pulses"], 16, times)
        for at in times[1:]:
            self.assertLess(at % 1, 0.1, times)

    def test_leaves_the_port_as_it_found_it(self):
        call = self.call
        self.assertEqual((call["low_latency"], call["rx_trig_bytes"]), (True, 1))
        self.assertEqual((call["low_latency_after"], call["rx_trig_bytes_after"]),
                         (call["low_latency_before"], call["rx_trig_bytes_before"]))
        self.assertNotEqual(call["rx_trig_bytes_before"], 1)
        self.assertFalse(call["lock_after"])
        # Once, when the port was closed with HUPCL at the end.
        self.assertEqual(call["dtr_drops"], 1)


class ChronyInTheGuest(unittest.TestCase):
    """chronyd without -x, fed by chronex's samples of a service 0.25 s
    ahead of the host, disciplines the guest's clock for real."""

    def test_brings_the_guest_clock_to_the_service(self):
        call = vm_call("--lead 0.25 --stops 30", "--chrony", "--cfg", COMPARING_CFG)
        self.assertEqual(call["status"], 0, call["stdout"] + call["stderr"])
        self.assertEqual(call["tracking"][1], "ZAB", call["tracking"])
        # Each sample is stamped when its on-time character reaches chronex,
        # late by the line's delay through socat, QEMU and the driver: the
        # guest's clock follows the service less that delay. The trace shows
        # it as the lag of the pulses behind the service's seconds (1 to
        # 15 ms on a loaded machine; the median is what chronyd's filter sees).
        lags = sorted((at + 0.25) % 1 for at in call["pulse_times_s"][1:])
        lag = lags[len(lags) // 2]
        self.assertLess(lag, 0.05, lags)
        # Some thirty seconds of samples whose delay varies by milliseconds
        # on a loaded machine leave chronyd's frequency some hundred ppm
        # off: the guest's clock has ended 1 to 18 ms from the service less
        # that delay. Far from a clock left alone (0.25 s) or moved the wrong
        # way (0.5 s).
        self.assertAlmostEqual(call["clock_offset_s"], 0.25 - lag, delta=0.03)


class SigtermOnTheRealDriver(unittest.TestCase):
    """SIGTERM 25 s into a call hangs up on the real UART; a second chronex
    started on the line meanwhile is refused."""

    @classmethod
    def setUpClass(cls):
        cls.call = vm_call("--stops 60", "--cfg", SETTING_CFG, "--signal", "TERM@25",
                           "--second-instance")

    def test_hangs_up_and_ends_with_143(self):
        call = self.call
        self.assertEqual(call["status"], 143, call["stdout"] + call["stderr"])
        # The "%" to the service, DTR dropped for half a second, then the
        # escape and ATH; DTR drops again when the port is closed. All that
        # reached the modem is one call's: the second chronex sent nothing.
        self.assertRegex(call["modem_bytes"],
                         r"^ATZ\rAT E1 M1 Q0 V1 \rATDT9,5550142\r\*#+%\+\+\+ATH\r$")
        self.assertGreaterEqual(call["dtr_drops"], 2)
        self.assertFalse(call["lock_after"])

    def test_refuses_a_second_instance_that_sends_nothing(self):
        call = self.call
        self.assertEqual(call["second_status"], 6, call["second_stderr"])
        self.assertRegex(call["second_stderr"],
                         r"^chronex: .*/dev/ttyS1 is in use by process \d+ .*nothing sent")
        self.assertEqual(call["modem_bytes"].count("ATDT"), 1, call["modem_bytes"])


class FailedCallsAsOnAPty(unittest.TestCase):
    """A busy line and a service that falls silent end with the statuses
    and messages of the same call on a pseudo-terminal."""

    def check_against_pty(self, zabsim_options):
        reference = {}
        pty = threading.Thread(
            target=lambda: reference.update(call=pty_call(zabsim_options.split(), PLAIN_CFG)))
        pty.start()
        call = vm_call(zabsim_options, "--cfg", PLAIN_CFG)
        pty.join()
        status, stdout, stderr = reference["call"]
        self.assertEqual(call["status"], status, call["stdout"] + call["stderr"])
        # The service's lines carry the time of the call, and standard
        # error may give the call's length.
        self.assertEqual(re.sub(r"\d+", "0", call["stderr"]), re.sub(r"\d+", "0", stderr))
        self.assertEqual(re.sub(r"\d", "0", call["stdout"]), re.sub(r"\d", "0", stdout))
        return call

    def test_busy_line(self):
        call = self.check_against_pty("--busy")
        self.assertIn("BUSY", call["stdout"])
        self.assertFalse(call["lock_after"])

    def test_service_falls_silent(self):
        call = self.check_against_pty("--stops 6")
        self.assertFalse(call["lock_after"])


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=2)
