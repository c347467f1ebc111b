// The client's settings: one record with built-in defaults, filled once at
// start-up from chronex.cfg by read_config.
#ifndef CHRONEX_CLIENT_CONFIGURATION_H_
#define CHRONEX_CLIENT_CONFIGURATION_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace chronex {

struct Client;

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
  int16_t debug = 0;       // 1: print the configuration dump (option -d)
  int16_t echo = 1;        // 1: the modem answers commands; 0: blind modem
  int16_t hs = 1;          // 1: 1200 bit/s service with date; 0: 300 bit/s
  int16_t lpt1 = 0;        // nonzero: pulse the printer port at every good line
  uint16_t lpadr = 0x37A;  // control register of the printer port that is pulsed
  int16_t setclk = 1;      // 1: set the clocks; 0: compare only
  int16_t wrtfile = 0;     // 1: append the differences to chronex.dif

  // The dial mode character: the first character behind "ATD".
  char dial_mode() const { return dialcmd[3]; }
};

// What makes chronex.cfg malformed: the words standard output shows for it,
// and the same said for standard error's summary.
struct ConfigFault {
  std::string shown;
  std::string why;
};

// Fills client.config from chronex.cfg in the current directory, or keeps the
// defaults when there is none, and prints its warnings. Reading stops at the
// first thing that makes the file malformed, which it returns: the settings
// read before it stand, and the caller stops the run on it
// (stop_on_config_fault) once it has done what they ask for at once.
[[nodiscard]] std::optional<ConfigFault> read_config(Client& client);

// Shows `fault` and ends the run through abnormal_end.
[[noreturn]] void stop_on_config_fault(Client& client, const ConfigFault& fault);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CONFIGURATION_H_
