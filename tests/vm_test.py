#!/usr/bin/env python3
"""Whole calls of chronex on a real kernel (scripts/vm): the 8250 driver
behind /dev/ttyS1, the MC146818 RTC, ppdev and a system clock that is really
set, and disciplined by a chronyd without -x; in a QEMU guest, so the host's
own clock and devices are never touched.

    vm_test.py BUILD_DIR [TEST]

Each test class boots one guest for one call and checks what the call did
there; the classes of chronex.service boot a guest with systemd and start
the unit several times in it, each start prepared afresh. Where a pseudo-terminal call is the reference (the statuses and
messages of a failed call), the same call is made against zabsim on a pty on
the host, with a clock file and a printer-port file. Bounds on time in here
only say how close a clock must come; no test depends on how fast the
machine is, and the waits are generous (a guest boots in 10 to 30 s under
TCG on a shared machine).
"""

import datetime
import importlib.machinery
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import types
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
        # zabsim keeps the host's time, and its service measures the way
        # through socat, QEMU and the driver and takes half of it out: the
        # system clock is set in one step to the service's second plus the
        # time since the line's on-time character arrived. Measured within
        # 0.1 to 6 ms; what the two ways through a loaded host differ by
        # stays, half of it. The bound still catches a tenth of a second
        # added, or a line's delay left in.
        self.assertLess(abs(call["clock_offset_s"]), 0.02, call)
        # The RTC (rtc_cmos) is written at the half second, as hwclock writes
        # it, so its second turns with the service's: measured within 2 to
        # 3 ms. Written at any moment of the second, it would be up to a
        # second off.
        self.assertLess(abs(call["rtc_offset_s"]), 0.05, call)

    def test_logs_the_offsets_the_guest_started_with(self):
        call = self.call
        system, rtc = dif_offsets(call["dif"])
        self.assertAlmostEqual(call["clock_offset_start_s"], -267.3, delta=0.002)
        self.assertAlmostEqual(system, -267.3, delta=0.02)
        # The RTC starts on QEMU's phase of the second, and is read in whole
        # seconds.
        self.assertAlmostEqual(call["rtc_offset_start_s"], 61, delta=1)
        self.assertLess(abs(rtc - call["rtc_offset_start_s"]), 1)
        # Its phase is measured to the millisecond: twice, the same.
        self.assertAlmostEqual(call["rtc_offset_start_again_s"], call["rtc_offset_start_s"],
                               delta=0.002)

    def test_pulses_the_printer_port_at_each_line_on_the_second(self):
        # The probe at the start, then one pulse at each of the 15 time
        # codes (the three lines of text come in with the first), as on a pty.
        times = self.call["pulse_times_s"]
        self.assertEqual(self.call["pulses"], 16, times)
        # The service takes the line's delay out by half its round trip,
        # so a pulse may come a little before the second as well as after.
        for at in times[1:]:
            self.assertLess(min(at % 1, 1 - at % 1), 0.1, times)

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


def load_vm():
    """scripts/vm as a module: its guest with systemd, for several starts."""
    path = os.path.join(TOP, "scripts", "vm")
    loader = importlib.machinery.SourceFileLoader("vm", path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("vm", loader))
    loader.exec_module(module)
    return module


def settings(cfg=SETTING_CFG, zabsim="--stops 18", clock_offset=0.0, drop_in=(), site=False):
    """What `scripts/vm unit` takes on its command line."""
    return types.SimpleNamespace(cfg=cfg, zabsim=zabsim, clock_offset=clock_offset,
                                 drop_in=list(drop_in), site=site)


# Swapped for a log of every system call outside the unit's filter: a call
# refused by the filter need not fail the call, a logged one shows.
SYSCALL_LOG = "[Service]\nSystemCallFilter=\nSystemCallLog=~@system-service @clock\n"
# A unit whose one call to uname(2) is logged.
LOGGED_UNIT = "[Service]\nType=oneshot\nSystemCallLog=uname\nExecStart=/opt/busybox/uname\n"
# The kernel's audit record of a logged system call (SECCOMP_RET_LOG).
SECCOMP_RECORD = r"type=1326 .*"
# Retries a second apart, so that the start limit comes within the test.
QUICK_RETRIES = "[Service]\nRestartSec=1s\n"


class UnitTestCase(unittest.TestCase):
    """One guest with systemd for the class; setUpClass makes the starts
    (`starts`: name, a function of the guest), each on its own, and keeps
    what each gave or the error it ended with."""

    starts = {}
    rtc_offset_s = 0.0  # the guest's RTC minus the host's clock at its boot

    @classmethod
    def setUpClass(cls):
        cls.vm = load_vm()
        cls.guest = cls.vm.UnitGuest(BUILD, cls.rtc_offset_s)
        cls.results = {}
        try:
            for name, start in cls.starts.items():
                began = time.time()
                try:
                    cls.results[name] = start(cls)
                except Exception as error:  # that start's tests report it
                    cls.results[name] = error
                result = cls.results[name]
                figures = {key: result[key] for key in ("exit_status", "clock_offset_s",
                                                        "rtc_offset_s", "unit_s")
                           if isinstance(result, dict) and key in result}
                print(f"{name}: {time.time() - began:.0f} s {figures}", file=sys.stderr)
        finally:
            cls.guest.close()

    def result(self, name):
        result = self.results[name]
        if isinstance(result, Exception):
            raise result
        return result

    def assert_lines_whole(self, result):
        """Each of chronex's lines is a line of the journal: none glued to
        the one before it, none with its carriage return."""
        for priority, message in result["journal"]:
            self.assertNotRegex(message, r".<\d>|\r", result["journal"])
            if message.startswith("chronex:"):
                continue
            self.assertEqual(priority, 6, message)


def manager_journal(guest, cursor):
    """What systemd said of chronex.service since `cursor`."""
    guest.must("journalctl --sync")
    return guest.sh(f"journalctl -q -o cat -u chronex.service --after-cursor='{cursor}' _PID=1")[1]


def syscall_records(guest):
    return guest.guest.sh(f"dmesg | grep -E '{SECCOMP_RECORD}'")[1].strip()


class UnitCalls(UnitTestCase):
    """chronex.service under systemd: a setting call under the unit's
    confinement, a busy line retried up to the start limit, a status that is
    not retried, and no call without chronex.cfg."""

    rtc_offset_s = 61  # for the setting call, the first

    def setting_call(cls):
        # A call outside the filter would be logged by the kernel; shown to
        # be so by one that must be.
        cls.guest.guest.put("/etc/systemd/system/vm-logged.service", LOGGED_UNIT.encode())
        control = cls.guest.guest.sh(
            "systemctl daemon-reload && systemctl start vm-logged.service")[0]
        logged = syscall_records(cls.guest)
        cls.guest.guest.must("dmesg -c >/dev/null")
        result = cls.guest.start(settings(clock_offset=-267.3, drop_in=[SYSCALL_LOG]))
        result["control"] = (control, logged)
        result["syscalls_logged"] = syscall_records(cls.guest)
        return result

    def busy_line(cls):
        guest = cls.guest.guest
        cursor = cls.vm.journal_cursor(guest)
        result = cls.guest.start(settings(zabsim="--busy", drop_in=[QUICK_RETRIES]))
        result["manager_journal"] = manager_journal(guest, cursor)
        cursor = cls.vm.journal_cursor(guest)
        result["hand_start"] = guest.sh("systemctl start chronex.service 2>&1")
        result["hand_start_journal"] = manager_journal(guest, cursor)
        return result

    def not_retried(cls):
        # A feed that is no feed: status 7, found before the modem is used.
        return cls.guest.start(settings(drop_in=[
            QUICK_RETRIES, "[Service]\nEnvironment=CHRONEX_REFCLOCK=nonsense\n"]))

    def no_cfg(cls):
        return cls.guest.start(settings(cfg=None))

    starts = {"setting_call": setting_call, "busy_line": busy_line, "not_retried": not_retried,
              "no_cfg": no_cfg}

    def test_a_setting_call_sets_both_clocks_and_says_so_at_info(self):
        call = self.result("setting_call")
        self.assertEqual((call["result"], call["exit_status"], call["restarts"]),
                         ("success", 0, 0), call["journal"])
        # As a call in the busybox guest (ASettingCall): the clock at the
        # service's time, the RTC written at the half second so that its
        # second turns with the service's.
        self.assertLess(abs(call["clock_offset_s"]), 0.02, call)
        self.assertLess(abs(call["rtc_offset_s"]), 0.05, call)
        system, rtc = dif_offsets(call["dif"])
        self.assertAlmostEqual(system, -267.3, delta=0.02)
        self.assertLess(abs(rtc - call["rtc_offset_start_s"]), 1)
        self.assertAlmostEqual(call["rtc_offset_start_s"], 61, delta=1)
        # The summary is the journal's last line of the call, at info, on a
        # line of its own; standard output's lines lost only their CR.
        self.assertEqual(call["journal"][-1][0], 6, call["journal"])
        self.assertRegex(call["journal"][-1][1],
                         r"^chronex: call of \d+ s: 15 lines, clocks set, log written, "
                         r"ended: the service fell silent$")
        # The printer port, the RTC and the UART all passed the device
        # policy: no warning.
        self.assertEqual([line for line in call["journal"] if line[0] < 6], [])
        self.assertIn([6, " Computer clock set."], call["journal"])
        self.assertIn([6, " CMOS clock set."], call["journal"])
        self.assert_lines_whole(call)

    def test_a_setting_call_needs_nothing_outside_the_filter(self):
        call = self.result("setting_call")
        status, control = call["control"]
        self.assertEqual(status, 0)
        self.assertRegex(control, r"syscall=63 ", "the kernel logs no system call")
        self.assertEqual(call["syscalls_logged"], "")

    def test_a_busy_line_is_retried_until_the_start_limit(self):
        call = self.result("busy_line")
        # Four calls, the start and three retries, each ended with status 8
        # at error; the fifth start is refused by the limit (systemd counts
        # it among the restarts).
        self.assertEqual(call["modem_bytes"].count("ATDT"), 4, call["modem_bytes"])
        self.assertEqual((call["exit_status"], call["restarts"]), (8, 4))
        self.assertEqual([line for line in call["journal"] if line[0] < 6],
                         [[3, "chronex: no connection: BUSY"]] * 4)
        self.assertIn([6, " modem answer= BUSY"], call["journal"])
        self.assert_lines_whole(call)
        # What systemctl status shows then, as the README says.
        self.assertEqual((call["active_state"], call["result"]), ("failed", "exit-code"))
        self.assertRegex(call["status"], r"\n *Active: failed \(Result: exit-code\) since ")
        self.assertEqual(call["manager_journal"].count("Start request repeated too quickly."), 1,
                         call["manager_journal"])
        # A start by hand is refused until reset-failed, chronex not run;
        # systemctl blames the last call.
        status, said = call["hand_start"]
        self.assertNotEqual(status, 0)
        self.assertIn("Job for chronex.service failed because the control process exited with"
                      " error code.", said)
        self.assertNotIn("Starting chronex.service", call["hand_start_journal"])
        self.assertNotIn("Main process exited", call["hand_start_journal"])

    def test_a_status_it_may_not_retry_is_not_retried(self):
        call = self.result("not_retried")
        self.assertEqual((call["result"], call["exit_status"], call["restarts"]),
                         ("exit-code", 7, 0), call["journal"])
        self.assertEqual(call["modem_bytes"], "")
        self.assertEqual([line[0] for line in call["journal"]], [3] * len(call["journal"]))

    def test_without_chronex_cfg_nothing_is_dialled(self):
        call = self.result("no_cfg")
        self.assertEqual(call["condition_result"], "no")
        self.assertEqual((call["result"], call["journal"], call["modem_bytes"]),
                         ("success", [], ""))
        self.assertRegex(call["status"], r"ConditionPathExists=/var/lib/chronex/chronex.cfg")


def next_midnight(after_s, days):
    """The UTC midnight `days` days after the one that follows `after_s`."""
    day = datetime.datetime.fromtimestamp(after_s, datetime.timezone.utc).date()
    midnight = datetime.datetime.combine(day, datetime.time(), datetime.timezone.utc)
    return midnight.timestamp() + 86400 * (days + 1)


TIMER_STAMP = "/var/lib/systemd/timers/stamp-chronex.timer"
# The timer on the second: neither its accuracy nor its random delay.
EXACT_TIMER = "[Timer]\nAccuracySec=1s\nRandomizedDelaySec=0\n"


class UnitTimerAndSite(UnitTestCase):
    """The timer's call, and the day after it when the call set a fast
    clock back across midnight; the site's NTP server as the README sets
    it up, on Debian's chrony unit."""

    def timer(cls):
        guest = cls.guest.guest
        vm = cls.vm
        # The guest's clock 15 s before a midnight, but 10 minutes fast: the
        # service starts at 23:50:00.
        midnight = next_midnight(time.time(), 2)
        start = datetime.datetime.fromtimestamp(midnight - 600, datetime.timezone.utc)
        vm.prepare_unit(guest, settings(cfg=PLAIN_CFG, drop_in=["[Service]\nRestart=no\n"]))
        guest.must("mkdir -p /etc/systemd/system/chronex.timer.d")
        guest.put("/etc/systemd/system/chronex.timer.d/exact.conf", EXACT_TIMER.encode())
        guest.must("systemctl daemon-reload")
        result = {"midnight": midnight}
        before = vm_properties(guest, "chronex.service")["InvocationID"]
        modem = cls.guest.modem(f"--start '{start:%Y-%m-%d %H:%M:%S}' --stops 18")
        try:
            guest.set_clock_offset(midnight - 15 - time.time())
            # A timer that never ran before.
            guest.must(f"rm -f {TIMER_STAMP} && systemctl start chronex.timer")
            result["first"] = timer_call(vm, guest, before)
        finally:
            modem.close()
        result["after_first"] = timer_properties(guest)
        # The service's night goes on: the timer's midnight comes again. A
        # busy line shows the call was made.
        modem = cls.guest.modem("--busy")
        try:
            guest.set_clock_offset(midnight - 5 - time.time())
            result["second"] = timer_call(vm, guest, result["first"]["invocation"])
            result["modem_bytes"] = modem.bytes()
        finally:
            modem.close()
        guest.must("systemctl stop chronex.timer")
        return result

    def site(cls):
        result = cls.guest.start(settings(cfg=COMPARING_CFG, zabsim="--stops 50", clock_offset=-0.5,
                                          drop_in=[SYSCALL_LOG], site=True))
        guest = cls.guest.guest
        result["chrony_unit"] = vm_properties(guest, "chrony.service")
        result["socket"] = guest.must("stat -c '%U %a %F' /run/chrony.chronex.sock").strip()
        result["syscalls_logged"] = syscall_records(cls.guest)
        result["refclocks_log"] = guest.file("/var/log/chrony/refclocks.log").decode()
        result["tracking_log"] = guest.file("/var/log/chrony/tracking.log").decode()
        return result

    starts = {"timer": timer, "site": site}

    def test_the_timer_starts_the_call(self):
        first = self.result("timer")["first"]
        self.assertEqual((first["ExecMainStatus"], first["Result"]), ("0", "success"))
        self.assertRegex(first["journal"][-1][1], r"^chronex: call of \d+ s: .*clocks set")

    def test_a_call_that_sets_the_clock_back_over_midnight_keeps_the_next_call(self):
        timer = self.result("timer")
        after = timer["after_first"]
        # The guest's clock is back before the midnight it fired at; the
        # next call is due at that midnight again, not a day later.
        self.assertEqual(after["NextElapseUSecRealtime_s"], int(timer["midnight"]), after["list"])
        second = timer["second"]
        self.assertEqual(second["ExecMainStatus"], "8", second)
        self.assertEqual(timer["modem_bytes"].count("ATDT"), 1, timer["modem_bytes"])

    def test_a_site_server_takes_every_sample_on_debians_chrony_unit(self):
        call = self.result("site")
        self.assertEqual((call["result"], call["exit_status"]), ("success", 0), call["journal"])
        unit = call["chrony_unit"]
        self.assertEqual((unit["ActiveState"], unit["FragmentPath"]),
                         ("active", "/lib/systemd/system/chrony.service"))
        # Only root may send to the socket, and chronex's root did.
        self.assertEqual(call["socket"], "root 755 socket")
        # No sample refused: nothing but news from chronex, and chronyd got
        # every sample that chronex sent.
        summary = call["journal"][-1][1]
        lines = re.search(r": (\d+) lines, (\d+) samples to sock:/run/chrony.chronex.sock, ",
                          summary)
        self.assertIsNotNone(lines, summary)
        # chronyd's log of the samples it got: each raw one has the
        # driver's poll count (DP), each filter's result "-".
        raw = re.findall(r"^\S+ \S+ ZAB +\d+ ", call["refclocks_log"], re.M)
        self.assertEqual(len(raw), int(lines.group(2)), call["refclocks_log"])
        self.assertNotIn(" lost)", summary)
        self.assertEqual([line for line in call["journal"] if line[0] < 6], [])
        self.assert_lines_whole(call)
        # chronyd selected the calls' source during the call, at stratum 1
        # (its log has an update from ZAB), and brought the guest's clock,
        # half a second slow, to the service (the host's clock) less the
        # line's delay (slewed: the example steps only a second or more).
        # Whether it still holds the source once the call has ended is not
        # asked: a call this short may leave chronyd too unsure of the
        # clock's frequency to keep it (as the README says), and on a loaded
        # machine it once had gone to stratum 10 by the time the unit had
        # settled.
        updates = re.findall(r"^\S+ \S+ (\S+) +(\d+) ", call["tracking_log"], re.M)
        self.assertIn(("ZAB", "1"), updates, call["tracking_log"])
        self.assertAlmostEqual(call["clock_offset_s"], 0, delta=0.05)
        self.assertEqual(call["syscalls_logged"], "")


def vm_properties(guest, unit):
    out = guest.must(f"systemctl show {unit} -p ActiveState,FragmentPath,NextElapseUSecRealtime,"
                     "LastTriggerUSec,Result,ExecMainStatus,InvocationID")
    return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)


def timer_properties(guest):
    props = vm_properties(guest, "chronex.timer")
    # As systemctl shows them in the guest's zone, UTC.
    for name in ("NextElapseUSecRealtime", "LastTriggerUSec"):
        try:
            at = datetime.datetime.strptime(props[name], "%a %Y-%m-%d %H:%M:%S UTC")
            props[name + "_s"] = int(at.replace(tzinfo=datetime.timezone.utc).timestamp())
        except ValueError:
            props[name + "_s"] = None
    props["list"] = guest.must("systemctl list-timers --all --no-pager chronex.timer")
    return props


def timer_call(vm, guest, previous_invocation):
    """Waits for the timer to start chronex.service anew and the call to end."""
    cursor = vm.journal_cursor(guest)
    deadline = time.time() + 300
    while vm_properties(guest, "chronex.service")["InvocationID"] in ("", previous_invocation):
        if time.time() > deadline:
            raise AssertionError("the timer did not start the call: " +
                                 guest.must("systemctl list-timers --all --no-pager"))
        time.sleep(0.5)
    vm.settle(guest)
    props = vm_properties(guest, "chronex.service")
    props["invocation"] = props["InvocationID"]
    props["journal"] = vm.unit_journal(guest, cursor)
    return props


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=2)
