// The client's settings: one record with built-in defaults, filled once at
// start-up from chronex.cfg by read_config and never changed after; what a
// call learns as it goes is its run state (client.h).
#ifndef CHRONEX_CLIENT_CONFIGURATION_H_
#define CHRONEX_CLIENT_CONFIGURATION_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/time_code.h"

namespace chronex {

// Places of the dial command, its terminating zero included.
inline constexpr int kDialCommandSize = 30;

struct Configuration {
  Configuration();

  int16_t utcdif = -7;  // local time minus UTC, in whole hours (west is negative)
  int16_t dsflag = 1;   // nonzero: apply the service's daylight-saving countdown
  int16_t cmport = 0;   // 0 = COM1, 1 = COM2
  // "ATD", the dial text and "\r", zero-terminated; "ATDT9,<number>\r" by default.
  std::array<char, kDialCommandSize> dialcmd{};
  int16_t atflag = 1;      // nonzero: an AT-class CMOS clock is set and compared too
  int16_t echo = 1;        // 1: the modem answers commands; 0: blind modem
  int16_t hs = 1;          // 1: 1200 bit/s service with date; 0: 300 bit/s
  int16_t lpt1 = 0;        // nonzero: pulse the printer port at every good line
  uint16_t lpadr = 0x37A;  // control register of the printer port that is pulsed
  int16_t setclk = 1;      // 1: set the clocks; 0: compare only
  int16_t wrtfile = 0;     // 1: append the differences to chronex.dif

  // Lines 3 and 4: the zone the clocks are read and set in.
  LocalZone zone() const { return {utcdif, dsflag}; }

  // The dial mode character: the first character behind "ATD".
  char dial_mode() const { return dialcmd[3]; }
};

// What makes chronex.cfg malformed: the words standard output shows for it,
// and the same said for standard error's summary.
struct ConfigFault {
  std::string shown;
  std::string why;
};

// Something the reader has to say about the file, in the order it came to it:
// words for standard output, and a warning for standard error (empty: none).
struct ConfigNotice {
  std::string shown;
  std::string warning;
};

// What reading chronex.cfg gave. Reading stops at the first thing that makes
// the file malformed, kept in `fault`: the settings read before it stand,
// and the caller stops the run on it once it has done what they ask for at
// once. So the settings and a fault come together, not one instead of the
// other.
struct ConfigRead {
  Configuration config;
  std::vector<ConfigNotice> notices;
  std::optional<ConfigFault> fault;
};

// Reads chronex.cfg in the current directory, or keeps the defaults when
// there is none. Prints nothing: the caller shows the notices.
[[nodiscard]] ConfigRead read_config();

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CONFIGURATION_H_
