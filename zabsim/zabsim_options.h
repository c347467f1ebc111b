// The command line of zabsim, the simulated time service on a
// pseudo-terminal:
//
//   zabsim [--rate 1200|300] [--start "YYYY-MM-DD HH:MM:SS" | --lead SECONDS]
//          [--busy | --no-carrier | --no-dialtone | --no-answer | --error |
//           --no-result | --silent] [--manual]
//          [--carrier-lost N] [--stops N] [--noise N] [--record FILE]
//          [--error-correction MS] [--connect LINE]... [--refuse TEXT]
//          [--leap-second YYYY-MM-DD]
//          [--delay MS] [--delay-back MS] [--jitter MS] [--seed N]
//          [--measure-after N | --no-measure]
//   zabsim --help | --version
//
//   --rate          run the line at this speed instead of the one the client
//                   sets on its side
//   --start         the service's UTC when zabsim starts (default: now), in
//                   the years its time code can name: 1980 to 2079; the
//                   service ends with the last second of 2079
//   --lead          the service's clock runs this many seconds (a decimal
//                   fraction allowed) ahead of the system clock; negative:
//                   behind
//   --busy, --no-carrier, --no-dialtone, --no-answer, --error
//                   the modem's answer to the dial command (default CONNECT)
//   --no-result     the modem answers the dial command with nothing at all
//   --silent        the modem answers no command at all
//   --manual        the call stands from the start, for dialing by hand
//   --carrier-lost  the carrier drops after N lines (the line hangs up)
//   --stops         the service falls silent after N lines
//   --noise         every N-th byte of the service's lines gets its eighth
//                   bit set
//   --record        appends every byte that reaches the modem from the
//                   client to FILE, as it arrives (for tests that watch
//                   the hang-up)
//   --error-correction  an error-correcting modem: it connects with error
//                   correction ("CONNECT 1200/ARQ") unless a command turned
//                   it off (\N0, &Q0 or &M0), and then passes the service's
//                   bytes on in blocks, each held up to MS milliseconds
//                   (1 to 10000)
//   --connect       a line of the modem's answer to a dial that connects,
//                   instead of its own; given more than once, the lines in
//                   their order ("PROTOCOL: LAP-M", then "CONNECT 1200")
//   --refuse        the modem answers ERROR to a command line that holds
//                   TEXT
//   --leap-second   the service's UTC day that ends in a leap second: its
//                   line 23:59:60 comes between 23:59:59 and 00:00:00, and
//                   the service is one second behind its start from then on
//   --delay         the telephone line's delay each way, milliseconds (a
//                   decimal fraction allowed, 0 to 1000; default 0)
//   --delay-back    its delay from the client back to the service, when it
//                   differs (default: --delay)
//   --jitter        each line out, and each byte back, is late by its way's
//                   delay plus a draw from 0 up to MS milliseconds
//   --seed          the seed of the jitter's draws (a run can be repeated)
//   --measure-after the service times N returned on-time characters (1 to
//                   100; default 1) before it sends its lines early by half
//                   the round trip and ends them with "#"
//   --no-measure    the service never measures: every line ends with "*"
#ifndef CHRONEX_ZABSIM_ZABSIM_OPTIONS_H_
#define CHRONEX_ZABSIM_ZABSIM_OPTIONS_H_

#include <string>

#include "common/result.h"
#include "sim/sim_setup.h"

namespace chronex::sim {

struct ZabsimOptions {
  // --help or --version as the first argument: that text is printed and
  // nothing is served.
  enum class Request { kServe, kHelp, kVersion };
  Request request = Request::kServe;
  SimSetup setup;
  bool start_given = false;  // false: the service starts at the real UTC
  // Without a start: the service's UTC minus the system clock, microseconds.
  int64_t lead_us = 0;
  int fixed_bit_rate = 0;   // 0: follow the client's speed
  std::string record_path;  // empty: nothing recorded
};

// The options of the command line; fails, with words for a message, for
// anything it does not know.
[[nodiscard]] Result<ZabsimOptions> parse_zabsim_options(int argc, const char* const argv[]);

// The texts of --help and --version, each ending in a line end.
[[nodiscard]] std::string zabsim_usage();
[[nodiscard]] std::string zabsim_version();

}  // namespace chronex::sim

#endif  // CHRONEX_ZABSIM_ZABSIM_OPTIONS_H_
