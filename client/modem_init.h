// CHRONEX_MODEM_INIT: one command line of the site's own for its modem, sent
// after the built-in initialisation and before the dial. A modem bought
// today negotiates error correction and compression unless told not to,
// and the command that tells it differs from maker to maker, so only the
// site can give it.
//
// The value is checked before anything is opened or sent: a typing error
// must not reach the modem, and a line end inside it would send a second
// command (a dial, say) that nobody meant.
#ifndef CHRONEX_CLIENT_MODEM_INIT_H_
#define CHRONEX_CLIENT_MODEM_INIT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace chronex {

inline constexpr char kModemInitVariable[] = "CHRONEX_MODEM_INIT";

// The longest command taken, "AT" included. Many modems take longer lines;
// the standard for them (V.250) promises only 40 characters after the "AT".
inline constexpr size_t kModemInitLongest = 60;

// Ok when `value` is empty (no command) or can be sent as the command:
// printable ASCII, starting with "AT", no longer than kModemInitLongest.
// Otherwise the failure says what refuses it, for the run's summary:
// "CHRONEX_MODEM_INIT=", the value, the reason and what to give instead.
[[nodiscard]] Status check_modem_init(std::string_view value);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_MODEM_INIT_H_
