// Whether the machine's RTC keeps UTC or local time.
//
// The CMOS clock of a DOS PC kept local time. A Linux machine's RTC keeps UTC
// unless the third line of the adjtime file (/etc/adjtime, hwclock's
// convention) says LOCAL; a missing file or line means UTC. Writing local
// time into an RTC that keeps UTC would put the system clock off by the
// zone's offset after the next boot.
#ifndef CHRONEX_PLATFORM_HARDWARE_CLOCK_MODE_H_
#define CHRONEX_PLATFORM_HARDWARE_CLOCK_MODE_H_

#include <string>

namespace chronex {

enum class HardwareClockMode { kUtc, kLocal };

// The mode the adjtime file at `path` gives.
HardwareClockMode hardware_clock_mode(const std::string& path);

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_HARDWARE_CLOCK_MODE_H_
