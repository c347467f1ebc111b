// The line to the modem: sending strings, reading lines up to their end
// characters within a number of wait periods, and the one-second delay
// between modem commands. Everything to and from the modem passes here.
#ifndef CHRONEX_CLIENT_MODEM_LINE_H_
#define CHRONEX_CLIENT_MODEM_LINE_H_

#include <cstdint>
#include <string>

#include "client/client.h"

namespace chronex {

// Sends the zero-terminated `text` byte by byte. When the transmitter stays
// busy for a whole send limit, prints "Write failed" once and drops the rest.
void send_string(Client& client, const char* text);

// Reads one line into `buffer` (`size` bytes, at most kLineBufferSize are
// used): every byte received, eighth bit cleared, up to and including the
// first byte equal (all eight bits) to `end1`, `end2` or `end3`, or until
// size - 1 characters (at most 280) are stored; then a closing zero byte.
// Returns the number of characters stored, or 0 when the `wait_periods`-th
// wait period of silence passes or a byte arrives with every modem signal
// dropped; the buffer then holds only what came, closed too, which is no
// answer but may name what the modem said instead, and client.last_read_end
// says which (a silence with the carrier gone counts as the carrier lost).
// The bytes in client.unread
// come first, as if they were arriving then. When `raw` is not null, every
// byte taken, all eight bits, is appended to it, also when the read fails.
[[nodiscard]] int read_line(Client& client, char* buffer, int size, uint8_t end1, uint8_t end2,
                            uint8_t end3, int wait_periods, std::string* raw = nullptr);

// As read_line, but the read takes up where the last one stopped: every byte
// that arrived since is still there. For the rest of a modem's answer after
// the letter a read stopped at, which may well have come at once (a modem
// on USB delivers a whole answer in one transfer).
[[nodiscard]] int read_on(Client& client, char* buffer, int size, uint8_t end1, uint8_t end2,
                          uint8_t end3, int wait_periods, std::string* raw = nullptr);

// Waits 18 ticks of the DOS clock, about one second.
void wait_second(Client& client);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_MODEM_LINE_H_
