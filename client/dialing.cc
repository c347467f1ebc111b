// Dialing and hanging up through a Hayes-command modem.
//
// The modem is read only up to the letters that matter in its answers, and
// the serial port keeps just the last byte that arrived while nobody read.
// So the set-up reads in turn the "K" of OK, the line end behind it, the "K"
// of the next OK, the carriage return that closes the echo of the dial
// command, and then the result: CONNECT up to its "T", BUSY up to its "Y",
// NO CARRIER and ERROR up to their first "R", NO ANSWER up to its "R", NO
// DIALTONE up to its "T". Only CONNECT is a connection: a "T" alone would
// take NO DIALTONE for one. The lines some modems send around the result
// are read as dial_result.h says.
#include "client/dialing.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/console_output.h"
#include "client/dial_result.h"
#include "client/modem_init.h"
#include "client/modem_line.h"
#include "client/printer_port.h"

namespace chronex {

namespace {

// The modem's latest answer; reads into it are bounded to its size.
constexpr int kAnswerSize = 30;

// Wait periods for a command's answer, for the result of the dial (the
// service may take a while to pick up) and for the answers while hanging up.
constexpr int kCommandWait = 3;
constexpr int kDialWait = 40;
constexpr int kHangUpWait = 5;
constexpr int kSecondsBeforeHangUp = 5;
// Wait periods for the modem's OK when a call is ended on a stop signal.
constexpr int kQuickHangUpWait = 2;
// The set-up's step that reads the dial's result.
constexpr int kDialStep = 5;

// A device that could not be set up shows no signal either; the summary then
// names the device's fault, not a modem that may well be on and cabled.
[[noreturn]] void refuse_to_dial(ModemLine& line, Outcome& outcome, const char* missing,
                                 const char* signal) {
  print(line.console, "\nCannot dial because modem does not ");
  print(line.console, "%s", missing);
  const Status init = line.serial.serial_init_result(line.port);
  end_program(outcome, kExitNoModemSignals,
              !init.ok()
                  ? init.failure().why
                  : std::string("the modem shows no ") + signal + "; is it on, and its cable in?");
}

Status dial_by_hand(ModemLine& line) {
  print(line.console, "\n Ready for manual dialing. Please dial now. \n enter");
  print(line.console, " y <return> if connected, n <return> otherwise\n");
  const int answer = line.console.console_read_char();
  check_stop(line);
  // The rest of the answer line ("es" of "yes") is ours too, not the
  // shell's after chronex ends.
  for (int c = answer; c != '\n' && c != -1;) {
    c = line.console.console_read_char();
    check_stop(line);
  }
  if (answer == 'y' || answer == 'Y') return ok_status();
  return Failure{answer == -1 ? "no answer to the manual-dialing question"
                              : "not connected by hand (answer not y)"};
}

// The modem's result codes for a dial that made no connection, by which the
// summary names what a read cut short ("NO CAR") left of them.
constexpr const char* kNoConnectionCodes[] = {"BUSY",         "NO CARRIER", "NO DIALTONE",
                                              "NO DIAL TONE", "NO ANSWER",  "ERROR"};

// The dial's result as the modem gave it, in full where it is a known code.
// `*known` tells whether it is: silence or one of those codes.
std::string result_named(const char* text, bool* known = nullptr) {
  const std::string received = shown_in_one_line(text);
  if (known != nullptr) *known = true;
  if (received.empty()) return "no answer from the modem to the dial";
  for (const char* code : kNoConnectionCodes) {
    if (std::strncmp(code, received.c_str(), received.size()) == 0) return code;
  }
  if (known != nullptr) *known = false;
  return "the modem answered \"" + received + "\"";
}

// The commands of the set-up, as the summary names a step without answer.
constexpr const char* kStepNames[] = {"ATZ", "ATZ", "AT E1 M1 Q0 V1", "the dial command"};

// One exchange with the modem: an optional pause and command, then a read.
struct Exchange {
  bool pause_first;
  bool dials;           // the command is the dial: from it on, the call has been dialled
  const char* command;  // nullptr: nothing is sent
  uint8_t end1, end2, end3;
  int wait_periods;
};

// The step whose number stands for the modem's initialisation in "No
// response from modem. -3"; the site's own command is part of it.
constexpr int kInitialisationStep = 3;

// Whether the site's command holds the basic command `letter` with the
// value 0 (E0, V0), or bare, which means the same: the one that turns the
// modem's echo, or its results in words, off.
bool turns_off(const std::string& command, char letter) {
  for (size_t i = 2; i < command.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(command[i])) != letter) continue;
    // &E, \V and the like are other commands.
    if (std::strchr("&\\%+*#", command[i - 1]) != nullptr) continue;
    if (i + 1 == command.size() || command[i + 1] == '0' ||
        !std::isdigit(static_cast<unsigned char>(command[i + 1]))) {
      return true;
    }
  }
  return false;
}

// The site's command as the summary names it.
std::string site_command(const std::string& modem_init) {
  return std::string(kModemInitVariable) + "=\"" + modem_init + "\"";
}

// What the set-up of the modem and its dial work with, step by step.
struct ModemDial {
  ModemLine& line;
  const Configuration& config;
  const std::string& modem_init;  // the site's own command; empty: none
  Outcome& outcome;               // why the run ended, when a step ends it
};

// A read of the set-up that got nothing: an echoing modem must answer, so
// the run ends; a blind modem may well say nothing, and the call goes on.
void no_answer(const ModemDial& dial, int step) {
  if (dial.config.echo != 1) return;
  Console& console = dial.line.console;
  print(console, "\n No response from modem. -%d\n", step);
  // Silence to the dial itself is a dial without a connection, as a
  // scheduler is to see it; silence before it, a modem that is off.
  if (step == kDialStep) end_program(dial.outcome, kExitNoConnection, result_named(""));
  // A modem told by the site to echo nothing does not echo the dial either.
  if (step == kDialStep - 1 && turns_off(dial.modem_init, 'E')) {
    abnormal_end(console, dial.outcome,
                 "no echo of the dial command from the modem: " + site_command(dial.modem_init) +
                     " turns its echo off (E0), and chronex reads the echo");
  }
  abnormal_end(console, dial.outcome,
               std::string("no response from the modem to ") + kStepNames[step - 1] + " (step " +
                   std::to_string(step) + "); is it on, and its cable in?");
}

// Why the modem's answer to the site's command was not its OK: what it
// answered instead, or nothing; and a numeric answer (V0) or silence after
// a command that turns the words or the echo off says which.
std::string init_refusal(const std::string& modem_init, bool answered, const char* answer) {
  while (*answer != '\0' && static_cast<unsigned char>(*answer) < 0x20) ++answer;
  std::string said = shown_in_one_line(std::string(answer, std::strcspn(answer, "\r\n")).c_str());
  const bool words =
      !said.empty() && said.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ ") == std::string::npos;
  if (!said.empty() && std::isdigit(static_cast<unsigned char>(said[0]))) {
    return "the modem answered \"" + said + "\" to " + site_command(modem_init) +
           ", a result as a number: chronex needs results in words (V1)" +
           (turns_off(modem_init, 'V') ? ", which its V0 turns off" : "");
  }
  if (said.empty() || !answered) {
    return "no response from the modem to " + site_command(modem_init) +
           (said.empty() ? "" : " (it said \"" + said + "\")");
  }
  if (!words) said = "\"" + said + "\"";
  return "the modem answered " + said + " to " + site_command(modem_init);
}

// The site's own command (CHRONEX_MODEM_INIT), answered like the built-in
// initialisation. Its echo is read first, to the "\r" that closes it, so that
// a "K" or "R" among its own letters is not taken for the answer; then, in
// the same read, the modem's OK, or the "R" of ERROR (or of NO CARRIER, and
// the like, read to its end to be named), which ends the run even for a
// blind modem: the call would go on with a modem not set as the site asked.
void send_modem_init(const ModemDial& dial) {
  ModemLine& line = dial.line;
  wait_second(line);
  send_string(line, (dial.modem_init + "\r").c_str());
  char answer[kLineBufferSize];
  const bool echoed = read_line(line, answer, sizeof answer, '\r', 0x00, 0x00, kCommandWait) > 0;
  if (!echoed) answer[0] = '\0';
  const bool answered =
      echoed && read_on(line, answer, sizeof answer, 'K', 'R', 0x00, kCommandWait) > 0;
  if (answered && std::strchr(answer, 'R') == nullptr) return;
  if (!answered && dial.config.echo != 1) return;
  std::string said = answer;
  if (answered) {
    // The rest of the result, which came with it.
    char rest[kLineBufferSize];
    if (read_on(line, rest, sizeof rest, '\n', 0x00, 0x00, kCommandWait) > 0) said += rest;
  }
  print(line.console, "\n No response from modem. -%d\n", kInitialisationStep);
  abnormal_end(line.console, dial.outcome, init_refusal(dial.modem_init, answered, said.c_str()));
}

// Waits for the modem's answer ("OK", up to its "K", or `other_end`) to a
// step of the hang-up, whatever it is: a modem that does not answer is hung
// up all the same, by the steps that follow or by the release of the line.
void await_answer(ModemLine& line, uint8_t other_end, int wait_periods) {
  char answer[kLineBufferSize];
  (void)read_line(line, answer, sizeof answer, 'K', other_end, 0x00, wait_periods);
}

// The escape to command mode at the end of a call that was cut short: more
// than the modem's one second of silence before it (a wait_second is a
// little less), and it answers OK in command mode a second after.
void escape_quickly(ModemLine& line) {
  wait_second(line);
  wait_second(line);
  send_string(line, "+++");
  await_answer(line, 0x00, kQuickHangUpWait);
}

// What the summary adds after an answer to the dial that chronex does not
// know, which it hangs up.
constexpr char kHungUpAnyway[] = ", which is no result chronex knows; hung up in case it connected";

// An answer to the dial that is no result chronex knows may be a connection
// all the same (a lower-case "connect 1200"): the modem is hung up as at a
// stop, DTR first, then, in case it ignores DTR, the escape and ATH. The
// service, if it is there at all, is not addressed.
void hang_up_unknown(ModemLine& line) {
  line.ownership.serial_drop_dtr(line.port);
  escape_quickly(line);
  send_string(line, "ATH\r");
  await_answer(line, 0x00, kQuickHangUpWait);
}

Status dial_by_modem(const ModemDial& dial, CallProgress& progress) {
  ModemLine& line = dial.line;
  const Exchange steps[] = {
      {false, false, "ATZ\r", 'K', 0x00, 0x00, kCommandWait},
      {false, false, nullptr, '\n', 0x00, 0x00, kCommandWait},
      {true, false, "AT E1 M1 Q0 V1 \r", 'K', 0x00, 0x00, kCommandWait},
      {true, true, dial.config.dialcmd.data(), '\r', 0x00, 0x00, kCommandWait},
  };
  char answer[kAnswerSize];
  int step = 0;
  for (const Exchange& exchange : steps) {
    ++step;
    if (exchange.pause_first) wait_second(line);
    if (exchange.dials) progress.dialled = true;
    if (exchange.command != nullptr) send_string(line, exchange.command);
    if (read_line(line, answer, kAnswerSize, exchange.end1, exchange.end2, exchange.end3,
                  exchange.wait_periods) == 0) {
      no_answer(dial, step);
    }
    if (step == kInitialisationStep && !dial.modem_init.empty()) send_modem_init(dial);
  }
  // The result, after the last step's read of the dial command's echo.
  std::vector<std::string> lines;
  if (read_dial_result(line, answer, kAnswerSize, kDialWait, &lines) == 0) {
    // Something that came without a result's letter ("connect 1200"): the
    // modem may stand on line all the same.
    bool known = true;
    const std::string heard = result_named(answer, &known);
    if (!known) {
      if (dial.config.echo == 1) {
        print(line.console, "\n No response from modem. -%d\n", kDialStep);
      }
      hang_up_unknown(line);
      end_program(dial.outcome, kExitNoConnection, heard + kHungUpAnyway);
    }
    no_answer(dial, kDialStep);
    // What a failed read left in the buffer is no answer.
    answer[0] = '\0';
  }
  const char* text = answer;
  while (*text != '\0' && static_cast<unsigned char>(*text) < 0x20) ++text;
  print(line.console, "\n modem answer= %s", shown(text).c_str());
  if (std::strstr(text, "CONNECT") == nullptr) {
    bool known = true;
    std::string why = result_named(text, &known);
    if (!known) {
      hang_up_unknown(line);
      why += kHungUpAnyway;
    }
    return Failure{why};
  }
  warn_of_error_correction(line.console, lines);
  return ok_status();
}

// The probe's port is the one pulsed; without one, pulses are off.
void find_printer_port(IoPorts& ports, Console& console, RunState& run) {
  const Result<uint16_t> control = probe_printer_port(ports);
  if (control.ok()) {
    run.printer_control = *control;
    return;
  }
  print(console, "%s", control.failure().why.c_str());
  run.pulses = false;
}

}  // namespace

bool dials_by_hand(const Configuration& config) {
  const char mode = config.dial_mode();
  return mode == 'm' || mode == 'M';
}

bool dials_by_tone_or_pulse(const Configuration& config) {
  const char mode = config.dial_mode();
  return mode == 't' || mode == 'T' || mode == 'p' || mode == 'P';
}

void predial_check(ModemLine& line, IoPorts& ports, const Configuration& config,
                   CallProgress& progress, RunState& run, Outcome& outcome) {
  line.port = config.cmport;
  const Status locked = line.ownership.serial_lock(line.port);
  if (!locked.ok())
    end_program(outcome, kExitDeviceLocked, locked.failure().why + "; nothing sent");
  progress.port_locked = true;
  const uint8_t modem =
      line.serial.serial_init(line.port, config.hs == 1 ? kSerial1200 : kSerial300);
  if (dials_by_tone_or_pulse(config)) {
    if ((modem & kModemCts) == 0) {
      refuse_to_dial(line, outcome, "show clear to send (CTS).", "CTS");
    }
    if ((modem & kModemDsr) == 0) {
      refuse_to_dial(line, outcome, "show data set ready (DSR).", "DSR");
    }
  }
  if (run.pulses) find_printer_port(ports, line.console, run);
}

Status dial_service(ModemLine& line, const Configuration& config, const std::string& modem_init,
                    CallProgress& progress, Outcome& outcome) {
  Status connected = dials_by_hand(config)
                         ? dial_by_hand(line)
                         : dial_by_modem({line, config, modem_init, outcome}, progress);
  progress.connected = connected.ok();
  return connected;
}

void hang_up(ModemLine& line, const Configuration& config) {
  send_string(line, "%");
  for (int i = 0; i < kSecondsBeforeHangUp; ++i) wait_second(line);
  if (dials_by_hand(config)) return;  // the user hangs up
  // The escape to command mode: three separate "+", a second apart.
  send_string(line, "+");
  wait_second(line);
  send_string(line, "+");
  wait_second(line);
  send_string(line, "+");
  await_answer(line, '+', kHangUpWait);
  wait_second(line);
  send_string(line, "ATH\r");
  await_answer(line, 0x00, kHangUpWait);
  send_string(line, "ATZ\r");
  await_answer(line, 0x00, kHangUpWait);
}

void hang_up_quickly(ModemLine& line, const CallProgress& progress) {
  line.ending = true;
  if (progress.connected) send_string(line, "%");
  if (!progress.dialled) return;  // not yet dialled, or the user hangs up
  line.ownership.serial_drop_dtr(line.port);
  if (progress.connected) escape_quickly(line);  // in case the modem ignores DTR
  send_string(line, "ATH\r");
  await_answer(line, 0x00, kQuickHangUpWait);
}

}  // namespace chronex
