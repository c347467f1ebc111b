/*
 * Goes through what a call depends on, section by section, and writes each finding to the console
 * as it is made. check_site runs the sections in a fixed order and hands one Check to them all; a
 * section reports a blocking problem with stop() and a later one with after(), and Check keeps the
 * problem that decides the returned status. The settings that check_settings returns steer every
 * section after it, so it has to run before the serial port, clocks, printer port, feed and files.
 * An early return leaves only its own section, never the whole check.
 */
#include "client/site_check.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "client/call_length.h"
#include "client/clock_reading.h"
#include "client/configuration.h"
#include "client/console_output.h"
#include "client/dialing.h"
#include "client/exit_status.h"
#include "client/modem_init.h"
#include "client/refclock_samples.h"
#include "common/safe_file.h"
#include "common/site_state.h"
#include "common/text_format.h"

namespace chronex {
namespace {

// What the check has found so far, and the status a call would end with.
class Check {
 public:
  explicit Check(Console& console) : console_(console) {}

  // The leading line end makes the blank line between sections, so a section need not end with one
  // of its own.
  void heading(const std::string& title) { say("\n" + title + "\n"); }
  void info(const std::string& text) { say("  " + text + "\n"); }
  // Leaves the status alone, so it suits what a call would survive.
  void note(const std::string& text) { say("  note: " + text + "\n"); }
  // A problem that would end a call before it dials with `status`.
  void stop(int status, const std::string& text) {
    say("  PROBLEM: " + text + "\n");
    // 0 stands for "nothing yet", so `status` must not be 0: the problem would be printed but not
    // counted. Later problems are still printed, but the first one keeps both the status and the
    // text.
    if (stop_status_ == 0) {
      stop_status_ = status;
      first_problem_ = text;
    }
  }
  // A problem a call would meet only after its hang-up, with `status`.
  void after(int status, const std::string& text) {
    say("  PROBLEM: " + text + "\n");
    // 2 goes before 5, and 5 before 4, as after a call.
    const int rank = status == kExitLogLost ? 3 : status == kExitClockNotSet ? 2 : 1;
    // Strictly greater, so of two problems with equal rank the first one found keeps its text. An
    // unread clock (rank 2) followed by a chronex.dif that cannot be appended to (rank 3) ends as
    // kExitLogLost; a feed problem (rank 1) found after the clock changes nothing.
    if (rank > after_rank_) {
      after_rank_ = rank;
      after_status_ = status;
      after_problem_ = text;
    }
  }
  // A problem before the dial wins over one after the hang-up whatever its rank, since such a call
  // never gets that far. why() has to choose by the same test, or the summary would pair one
  // problem's status with another's text.
  [[nodiscard]] int status() const { return stop_status_ != 0 ? stop_status_ : after_status_; }
  [[nodiscard]] const std::string& why() const {
    return stop_status_ != 0 ? first_problem_ : after_problem_;
  }

 private:
  void say(const std::string& text) { console_.console_write(text); }

  // Borrowed from the Machine, so a Check must not outlive it.
  Console& console_;
  int stop_status_ = 0;
  std::string first_problem_;
  int after_status_ = 0;
  // Rank of the problem held in after_status_. It starts below the lowest rank after() gives, so
  // the first problem is taken whatever it is.
  int after_rank_ = 0;
  std::string after_problem_;
};

// Judges three things independently, so a bad one does not hide the next; if several are bad, the
// first in this order gives the status.
void check_environment(Check& check, const Status& environment, const CallExtras& extras) {
  check.heading("Environment");
  if (!environment.ok()) check.stop(kExitBadEnvironment, environment.failure().why);
  // Judged before the value is echoed: a refused command appears only in the words of its failure,
  // and an accepted one is printed as it stands.
  const Status command = check_modem_init(extras.modem_init);
  if (!command.ok()) {
    check.stop(kExitBadEnvironment, command.failure().why);
  } else if (extras.modem_init.empty()) {
    check.info(std::string(kModemInitVariable) + ": unset, no modem command of the site's own");
  } else {
    check.info(std::string(kModemInitVariable) + "=" + extras.modem_init +
               ": sent after the built-in initialisation, before the dial");
  }
  const Result<int64_t> seconds = call_seconds(extras.call_seconds);
  if (!seconds.ok()) {
    check.stop(kExitBadEnvironment, seconds.failure().why);
  } else if (*seconds == 0) {
    // A result of 0 means that no length was given. It cannot come from the text "0", which
    // call_seconds refuses.
    check.info(std::string(kCallSecondsVariable) +
               ": unset, a call with pulses on lasts as long as the service sends");
  } else {
    check.info(std::string(kCallSecondsVariable) + "=" + extras.call_seconds + ": a call hangs " +
               "up at the first line " + std::to_string(*seconds) + " s after the connection");
  }
}

// Each name begins with a space because it is printed straight after the offset: -7 gives "UTC-7
// (US Mountain)". An offset not listed gets an empty string, and the line then shows the offset
// alone.
const char* zone_name(int hours) {
  switch (hours) {
    case 0:
      return " (Universal time)";
    case -5:
      return " (US Eastern)";
    case -6:
      return " (US Central)";
    case -7:
      return " (US Mountain)";
    case -8:
      return " (US Pacific)";
  }
  return "";
}

// The dial command's text between "ATD" and its "\r".
std::string dial_text(const Configuration& config) {
  std::string text;
  // Skipping 3 characters relies on dialcmd starting with "ATD"; a shorter text would be read past
  // its end. "ATDT9,5550142\r" gives "T9,5550142".
  for (const char* p = config.dialcmd.data() + 3; *p != '\0' && *p != '\r'; ++p) text += *p;
  return shown_in_one_line(text.c_str());
}

void describe_settings(Check& check, const Configuration& c) {
  const std::string text = dial_text(c);
  // The first character is the letter for the way of dialing, so "T9,5550142" gives "9,5550142".
  // The test for empty is needed because substr(1) throws on an empty string.
  const std::string number = text.empty() ? "" : text.substr(1);
  if (dials_by_hand(c)) {
    check.info(
        "dialing: by hand; a call asks you to dial and to answer y once connected, and "
        "makes no call without an answer (as under the daily unit)");
  } else if (dials_by_tone_or_pulse(c)) {
    // The branch has already narrowed the letter to tone or pulse, so whatever is not a T in
    // either case is pulse.
    check.info(std::string("dialing: by the modem, ") +
               (c.dial_mode() == 't' || c.dial_mode() == 'T' ? "tone" : "pulse") + ", number " +
               number);
  } else {
    // Shows the whole text, not `number`: its first character is no known letter here, and cutting
    // it off would hide part of what is sent.
    check.info("dialing: the modem is sent ATD" + text + " (no tone, pulse or manual letter)");
  }
  // cmport counts from 0 and the printed name from 1, so cmport 1 is COM2.
  check.info(format("port: COM%d", c.cmport + 1));
  // The flags echo, hs, lpt1, setclk and wrtfile are on only when they equal 1, while dsflag and
  // atflag are on for any nonzero value. The sections below test them the same way, so that what
  // is described here is what they check.
  check.info(c.echo == 1 ? "modem: answers its commands (e)"
                         : "modem: blind, answers nothing (b); its silence is not a fault");
  check.info(c.hs == 1 ? "speed: 1200 bit/s, the time code with its date (h)"
                       : "speed: 300 bit/s, a time code without a date, so the clocks are "
                         "neither set nor compared (l)");
  check.info(c.lpt1 == 1 ? "pulses: the printer port at every line; the call goes on while "
                           "the service sends (y)"
                         : "pulses: none; the call ends after the comparison (n)");
  check.info(c.setclk == 1 ? "clocks: set from the service (s)" : "clocks: compared, not set (d)");
  check.info(c.wrtfile == 1 ? "log: each call's offsets appended to chronex.dif (a)"
                            : "log: none (n)");
  // The + in the format keeps the sign of offsets east of Greenwich: 3 gives "UTC+3", -7 gives
  // "UTC-7".
  const std::string zone = c.utcdif == 0 ? "UTC" : format("UTC%+d", c.utcdif);
  check.info(format("zone: %s%s; the service's daylight-saving hour %s", zone.c_str(),
                    zone_name(c.utcdif), c.dsflag != 0 ? "applied" : "not applied"));
  check.info(c.atflag != 0 ? "CMOS clock: set and compared too" : "CMOS clock: none, left alone");
}

// A notice of the reader in one line: its warning, or its words for
// standard output without their line ends.
std::string notice_text(const ConfigNotice& notice) {
  if (!notice.warning.empty()) return notice.warning;
  std::string text;
  for (const char c : notice.shown) {
    if (c != '\n' && c != '\r') text += c;
  }
  const size_t first = text.find_first_not_of(' ');
  // A text of nothing but spaces has no first character to start from, and substr would throw on
  // npos. "\r\n  Using defaults\r\n" comes out as "Using defaults".
  return first == std::string::npos ? "" : text.substr(first);
}

// The settings a call would take from chronex.cfg.
Configuration check_settings(Check& check) {
  check.heading("chronex.cfg");
  const ConfigRead read = read_config();
  // Asks only whether the file exists. Without it the reader's notices are left out, as the two
  // lines below take their place, but read.config is still what gets described.
  if (access("chronex.cfg", F_OK) != 0) {
    check.info("not in this folder: a call uses the built-in settings below");
    check.note("the daily unit makes no call without chronex.cfg; write it with chroncfg");
  } else {
    for (const ConfigNotice& notice : read.notices) check.note(notice_text(notice));
  }
  describe_settings(check, read.config);
  // Raised after the settings are shown, and read.config is returned all the same, so the later
  // sections have settings to work with despite the fault.
  if (read.fault) {
    check.stop(kExitFatal, "syntax error in chronex.cfg: " + read.fault->why +
                               "; run chroncfg to write it afresh");
  }
  return read.config;
}

// Works in three stages: inspect without opening, lock, then set up and read the modem's signals.
// The lock has to come before the set-up, and the release has to follow once the lock is held;
// both early returns leave before there is a lock to give back.
void check_serial(Check& check, const Machine& machine, const Configuration& config) {
  const int port = config.cmport;
  check.heading("Serial port");
  const Finding finding = machine.inspection.inspect_serial(port);
  check.info(finding.what);
  if (!finding.caution.empty()) check.note(finding.caution);
  // Must stay ahead of serial_lock and serial_init, since hands_off marks a device that is not to
  // be touched. Any other problem is only printed for now, so that a more exact status from the
  // lock or the signals can come first.
  if (finding.hands_off) {
    check.stop(kExitFatal, finding.problem);
    return;
  }
  // What stands there is tried as a call tries it, and its own status
  // taken: a missing device shows no modem signals.
  if (!finding.problem.empty()) check.info(finding.problem);
  const Status locked = machine.line.serial_lock(port);
  if (!locked.ok()) {
    check.stop(kExitDeviceLocked, locked.failure().why + "; a call would send nothing");
    return;
  }
  const uint8_t modem = machine.serial.serial_init(port, config.hs == 1 ? kSerial1200 : kSerial300);
  // Everything below works from the copy in `modem`, so the line can be given back before the
  // findings are told.
  machine.line.serial_release(port);
  const bool cts = (modem & kModemCts) != 0;
  const bool dsr = (modem & kModemDsr) != 0;
  // Zero also leaves cts and dsr false, so this branch only explains; where the modem dials, the
  // test further down still stops the call.
  if (modem == 0x00) {
    check.info(
        "locked, but it shows no modem signal at all: it could not be opened or set up "
        "as a serial line, or nothing answers on it");
  } else {
    check.info(std::string("opened, locked and set up; the modem shows ") +
               (cts ? "CTS" : "no CTS") + ", " + (dsr ? "DSR" : "no DSR") + ", " +
               ((modem & kModemCarrier) != 0 ? "a carrier" : "no carrier"));
  }
  // CTS and DSR are demanded only where the modem does the dialing. The message names one signal:
  // DSR if CTS is there, otherwise CTS, even when both are missing.
  if (dials_by_tone_or_pulse(config) && !(cts && dsr)) {
    check.stop(kExitNoModemSignals, std::string("the modem shows no ") + (cts ? "DSR" : "CTS") +
                                        ", so a call would not dial; is it on, and its cable in?");
  } else if (!finding.problem.empty()) {
    // Reached when the lock was got and the signals forbid nothing, so that a problem found by the
    // inspection still counts. When dialing by hand on such a device, the signals are not demanded
    // and kExitFatal stands.
    check.stop(kExitFatal, finding.problem);
  }
}

std::string reading_text(const ClockReading& r, bool hundredths) {
  // The year is an offset from 1900 and the month is printed as it stands: year 126, month 12, day
  // 15 gives "2026-12-15".
  std::string text = format("%04d-%02d-%02d %02d:%02d:%02d", 1900 + r.year, r.month, r.day, r.hour,
                            r.minute, r.second);
  if (hundredths) text += format(".%02d", r.hundredths);
  // True only because check_clocks puts the zone at 0 before it reads.
  return text + " UTC";
}

void check_clock_setting(Check& check, Inspection& inspection, bool cmos) {
  const Finding finding = inspection.inspect_clock_setting(cmos);
  check.info(finding.what);
  if (!finding.caution.empty()) check.note(finding.caution);
  if (!finding.problem.empty()) {
    // Goes to after() because a clock that refuses a setting does not keep a call from dialing.
    check.after(kExitClockNotSet, std::string(cmos ? "the CMOS clock" : "the computer clock") +
                                      " could not be set: " + finding.problem);
  }
}

void check_clocks(Check& check, const Machine& machine, const Configuration& config) {
  // Has to come before read_clocks. The zone stays at 0 afterwards, so a clock read added further
  // down would be in UTC too.
  check.heading("Clocks");
  // Read as UTC: what they show, whatever chronex.cfg's zone.
  machine.zone.set_clock_zone(0);
  const PcClocks clocks{machine.dos, machine.cmos, machine.zone, config.atflag != 0};
  const ClockReadings readings = read_clocks(clocks, std::nullopt);
  // An unread clock is a problem only if a call has a use for its reading. At 300 bit/s and
  // without a log there is none, and the clock is passed over in silence.
  const bool needed = config.hs == 1 || config.wrtfile == 1;
  if (readings.dos_read) {
    check.info("the computer clock reads " + reading_text(readings.dos, true));
  } else if (needed) {
    check.after(kExitClockNotSet, "the computer clock could not be read");
  }
  if (config.atflag != 0) {
    if (readings.cmos_read) {
      check.info("the CMOS clock reads " + reading_text(readings.cmos, false));
    } else if (needed) {
      check.after(kExitClockNotSet, "the CMOS clock could not be read");
    }
  }
  // Setting takes both "s" and 1200 bit/s, as the slower time code carries no date. If both are
  // lacking, the speed is given as the reason.
  if (config.setclk != 1 || config.hs != 1) {
    check.info(std::string("a call sets no clock (") + (config.hs != 1 ? "300 bit/s" : "d") + ")");
    return;
  }
  check_clock_setting(check, machine.inspection, false);
  if (config.atflag != 0) check_clock_setting(check, machine.inspection, true);
}

void check_printer_port(Check& check, Inspection& inspection, const Configuration& config) {
  // With pulses off the section is left out, heading included.
  if (config.lpt1 != 1) return;
  check.heading("Printer port");
  const Finding finding = inspection.inspect_printer_ports();
  check.info(finding.what);
  if (!finding.caution.empty()) check.note(finding.caution);
  if (!finding.problem.empty()) {
    check.note(finding.problem +
               ": a call would go on without pulses, and end after the "
               "comparison");
  }
}

void check_feed(Check& check, const Machine& machine, const Configuration& config) {
  check.heading("Reference clock");
  const std::string name = machine.refclock.refclock_name();
  const Finding finding = machine.inspection.inspect_refclock();
  check.info(finding.what);
  // No name means no feed is set up: the inspection's own words are enough, and nothing below
  // applies.
  if (name.empty()) return;
  // Two separate questions, and both can be answered badly in one run. feed_possible weighs the
  // feed against the settings and stops a call before it dials; the inspection's problem concerns
  // reaching the feed and takes the lowest rank after the hang-up.
  const Status possible = feed_possible(config, name);
  if (!possible.ok()) check.stop(kExitBadEnvironment, possible.failure().why);
  if (!finding.caution.empty()) check.note(finding.caution);
  if (!finding.problem.empty()) {
    check.after(kExitNoTimeCode, "not one sample would reach the feed: " + finding.problem);
  }
}

void check_files(Check& check, const Configuration& config) {
  check.heading("Files");
  if (config.wrtfile == 1) {
    // Has to find out without creating the file, or the check would leave an empty log behind.
    const Status appending = appendable("chronex.dif");
    if (appending.ok()) {
      check.info("chronex.dif: a call can append its line");
    } else {
      check.after(kExitLogLost,
                  "chronex.dif cannot be opened for appending: " + appending.failure().why);
    }
  }
  // No outcome here touches the status, since a call can start the file afresh.
  const StateReading state = read_state_file(kStateFileName);
  switch (state.kind) {
    case StateReading::Kind::kMissing:
      check.info(std::string(kStateFileName) + ": none yet; the first call writes it");
      break;
    case StateReading::Kind::kUnreadable:
      check.note(std::string(kStateFileName) + " cannot be read (" + state.why +
                 "): the next call starts it afresh");
      break;
    case StateReading::Kind::kRead:
      // A file that reads well may still hold no call, so last_call is tested before it is used.
      check.info(std::string(kStateFileName) + ": " +
                 (state.state.last_call ? "the last call ended with status " +
                                              std::to_string(state.state.last_call->status) +
                                              " at " + utc_text(state.state.last_call->end_utc_s)
                                        : std::string("no call yet")) +
                 " (chronex --status tells more)");
      break;
  }
  // Making a file in a folder takes both write and search permission on the folder.
  if (access(".", W_OK | X_OK) != 0) {
    check.note(std::string("this folder takes no new file, so a call cannot write ") +
               kStateFileName);
  }
}

}  // namespace

int check_site(const Machine& machine, const CallExtras& extras) {
  Console& console = machine.console;
  Check check(console);
  console.console_write("chronex --check: what a call would use, looked at without dialing.\n");
  check_environment(check, machine.environment, extras);
  const Configuration config = check_settings(check);
  check_serial(check, machine, config);
  check_clocks(check, machine, config);
  check_printer_port(check, machine.inspection, config);
  check_feed(check, machine, config);
  check_files(check, config);
  // Taken after the last section, because a lost log found there outranks a clock problem found
  // earlier.
  const int status = check.status();
  if (status == 0) {
    console.console_write("\nA call could work.\n");
    report(console, Severity::kInfo, "check: a call could work");
  } else {
    console.console_write(
        format("\nA call would end with status %d (%s).\n", status, status_meaning(status)));
    // The reason goes in as an argument, not as part of the format, because it can quote settings
    // or the environment, where a % would be taken for a conversion.
    report(console, Severity::kError, "check: a call would end with status %d: %s", status,
           check.why().c_str());
  }
  return status;
}

}  // namespace chronex
