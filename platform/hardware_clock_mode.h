// Whether the machine's RTC keeps UTC or local time.
//
// The CMOS clock of a DOS PC kept local time. A Linux machine's RTC keeps UTC
// unless the third line of the adjtime file (/etc/adjtime, hwclock's
// convention) says LOCAL; a missing file or line means UTC. Writing local
// time into an RTC that keeps UTC would put the system clock off by the
// zone's offset after the next boot.
//
// The RTC only holds fields; the mode says which instant they stand for, and
// the conversions below are the one place that knows it, for the machine's
// RTC and a clock file's alike.
//
// Only a regular file is read, and only its first few kilobytes: a FIFO must
// not hold chronex up, nor a huge file cost its size in memory.
#ifndef CHRONEX_PLATFORM_HARDWARE_CLOCK_MODE_H_
#define CHRONEX_PLATFORM_HARDWARE_CLOCK_MODE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "common/reasons.h"
#include "platform/local_time.h"

namespace chronex {

enum class HardwareClockMode { kUtc, kLocal };

// The mode the adjtime file at `path` gives. A file that is there but cannot
// be read, or is no regular file, is said to `reasons` (when there is one)
// and means UTC.
[[nodiscard]] HardwareClockMode hardware_clock_mode(const std::string& path,
                                                    Reasons* reasons = nullptr);

// The fields an RTC in `mode` is given for the instant `unix_seconds`: UTC,
// or the local time of the system's zone (TZ) as hwclock writes it.
[[nodiscard]] LocalTime rtc_fields_of(HardwareClockMode mode, int64_t unix_seconds);

// The instant (Unix seconds) that the fields of an RTC in `mode` stand for.
// Local fields are read through the system's zone: in the hour that the zone
// repeats in autumn they stand for two instants, a clock that is right shows
// the one nearer to the system clock (`near_unix_seconds`), and that one is
// taken. None when they cannot be placed.
[[nodiscard]] std::optional<int64_t> rtc_instant_of(HardwareClockMode mode, const LocalTime& fields,
                                                    int64_t near_unix_seconds);

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_HARDWARE_CLOCK_MODE_H_
