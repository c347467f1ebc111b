// The service's time code: the date, UTC time and daylight-saving countdown
// of one 1200 bit/s line, and its conversion to local civil time.
#ifndef CHRONEX_CLIENT_TIME_CODE_H_
#define CHRONEX_CLIENT_TIME_CODE_H_

#include <cstdint>
#include <optional>

namespace chronex {

struct ReceivedTime {
  int16_t year = 0;   // years since 1900 (88 for 1988, 126 for 2026)
  int16_t month = 0;  // 1 to 12
  int16_t day = 0;    // 1 to 31
  int16_t hour = 0;   // 0 to 23; UTC as scanned, local after to_local_time
  int16_t minute = 0;
  int16_t second = 0;
  int16_t dstcount = 0;  // daylight-saving countdown; a sent 0 is kept as 100
};

// Scans the time code of a received line. Nothing when the line holds no
// time code (no '-', a '-' among its first two characters, or fewer than
// seven fields).
[[nodiscard]] std::optional<ReceivedTime> parse_time_code(const char* line);

// The zone of the local time that chronex.cfg gives: lines 3 and 4.
struct LocalZone {
  int16_t utcdif = 0;  // local time minus UTC, in whole hours (west is negative)
  int16_t dsflag = 0;  // nonzero: apply the service's daylight-saving countdown
};

// Converts a scanned time from UTC to local time in place: `utcdif` hours
// (local minus UTC, -24 to +24) and, when `dsflag` is nonzero, the
// daylight-saving hour the countdown calls for.
void to_local_time(ReceivedTime& time, int16_t utcdif, int16_t dsflag);

// Years since 1900 of a two-digit year as the service and the CMOS clock give
// it: 80 to 99 are 1980 to 1999, 0 to 79 are 2000 to 2079.
int16_t year_from_two_digits(int two_digit_year);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_TIME_CODE_H_
