// One line of chronex.dif read back: the service's local time of the call
// with a two-digit year, and the two clocks' offsets from it before the
// setting, each in the largest unit chronex found it to exceed:
//
//   26-12-19 01:00:30    -0.37s   -15.00m
//   26-12-19 01:00:30     3.00d     0.00     (no CMOS clock read)
//
// In days, hours and minutes the smaller fields were left out, not
// rounded: "-15.00m" is anything between 14 and 16 minutes slow.
#ifndef CHRONEX_HISTORY_DIFFERENCE_LINE_H_
#define CHRONEX_HISTORY_DIFFERENCE_LINE_H_

#include <optional>
#include <string>

namespace chronex {

// One clock's logged offset. Positive: the clock was fast.
struct LoggedOffset {
  bool read = false;       // false: "     0.00", no clock was read
  double seconds = 0;      // the value in seconds
  double uncertainty = 0;  // seconds either way that the unit leaves open
  std::string text;        // as logged: "-15.00m"
};

struct DifferenceLine {
  int year2 = 0;  // two-digit year, as logged
  int month = 0, day = 0, hour = 0, minute = 0, second = 0;
  LoggedOffset computer;
  LoggedOffset cmos;
};

// A line of chronex.dif without its line end; none when it is not one.
[[nodiscard]] std::optional<DifferenceLine> parse_difference_line(const std::string& line);

// The line's time stamp as chronex wrote it: "26-12-19 01:00:30".
[[nodiscard]] std::string stamp_text(int year2, int month, int day, int hour, int minute,
                                     int second);

}  // namespace chronex

#endif  // CHRONEX_HISTORY_DIFFERENCE_LINE_H_
