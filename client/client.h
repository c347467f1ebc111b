// One run of chronex: the machine it runs on, as the roles it plays, and its
// settings record. Every operation of the client takes this and prints its
// own messages; each uses only the roles it names (client.machine.serial, ...).
#ifndef CHRONEX_CLIENT_CLIENT_H_
#define CHRONEX_CLIENT_CLIENT_H_

#include <cstdint>
#include <string>

#include "client/configuration.h"
#include "client/time_code_check.h"
#include "common/file_owners.h"
#include "machine/machine.h"

namespace chronex {

// The line buffer: up to 280 received characters and a closing zero byte.
inline constexpr int kLineLength = 280;
inline constexpr int kLineBufferSize = kLineLength + 1;

// The reference-clock feed over one call (refclock_samples.h).
struct SampleFeed {
  std::string name;           // as the user named it; empty: no feed
  bool on = false;            // this call sends samples
  bool failure_said = false;  // a failed sample has been reported
  int sent = 0;               // samples the feed took
  int lost = 0;               // samples it refused
};

// What became of the call's actions, as far as the exit status after the
// hang-up needs to know. Each failure has been reported when it is marked.
struct Outcome {
  bool log_failed = false;     // chronex.dif could not be opened, or its line not written
  bool clock_not_set = false;  // a clock refused its setting
  bool clock_unread = false;   // a clock the log or the comparison needed could not be read
  // An action chronex.cfg asked for (log, setting, comparison) went without a
  // usable time code: its read failed, or its time code did not hold.
  bool action_missed = false;
  bool log_missed = false;         // of those, the log
  bool log_without_clock = false;  // the log line went unwritten: no computer clock reading
  bool setting_missed = false;     // of those, the setting
  bool comparison_missed = false;  // of those, the comparison
  bool hung_up = false;            // the call went through to its normal hang-up
  int lines = 0;                   // good lines received from the service
  // Why the run ended without a call, or the modem's answer when the dial
  // made no connection: for the summary.
  std::string why;
};

struct Client {
  explicit Client(const Machine& machine)
      : machine(machine), started_us(machine.steady.steady_now_us()) {}
  const Machine machine;
  int64_t started_us;  // on the machine's steady clock, for the call's length
  Configuration config;
  // chronex.dif, open for appending while config.wrtfile is 1
  // (difference_log.h).
  UniqueFile difference_log;
  // How far the call has come, for ending it early on a stop signal: the
  // serial device is locked for us; the modem got the dial command; the
  // service is on line (by the modem or by hand); the call is being ended.
  bool port_locked = false;
  bool dialled = false;
  bool connected = false;
  bool ending = false;
  // The site's own modem command, sent after the built-in initialisation
  // (CHRONEX_MODEM_INIT, checked before the call); empty: none.
  std::string modem_init;
  // Bytes received that a read took beyond the end it looked for, all eight
  // bits, for the next read to take first (modem_line.h).
  std::string unread;
  // The verdict on the time code of every line read so far.
  TimeCodeSequence time_codes;
  Outcome outcome;
  SampleFeed samples;
};

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CLIENT_H_
