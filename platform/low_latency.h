// Low latency on a real serial port, for the on-time character's arrival
// time.
//
// A 16550 UART keeps a lone received byte in its FIFO until its trigger
// level is reached or a time-out of about four character times has passed
// (33 ms at 1200 bit/s); the on-time character ends a line and is followed
// by a second of silence, so it waits for the time-out. Linux can lower the
// trigger level to 1 through the port's rx_trig_bytes in sysfs, and the
// driver can be asked to push received bytes up at once (ASYNC_LOW_LATENCY).
// Devices without either (pseudo-terminals, many USB adapters) refuse; that
// only costs accuracy and is not an error.
#ifndef CHRONEX_PLATFORM_LOW_LATENCY_H_
#define CHRONEX_PLATFORM_LOW_LATENCY_H_

#include <string>

namespace chronex {

// Asks for both on the open device `fd`, opened from `path`; ignores refusals.
void ask_low_latency(int fd, const std::string& path);

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_LOW_LATENCY_H_
