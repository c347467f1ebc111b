// The DOS clock (interrupt 21h): the computer's clock as the client reads
// and sets it, and the timer ticks it advances by.
#ifndef CHRONEX_MACHINE_DOS_CLOCK_H_
#define CHRONEX_MACHINE_DOS_CLOCK_H_

#include <cstdint>
#include <optional>

namespace chronex {

// The DOS clock, in binary. `year` is the full year (1988, 2026).
struct DosTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};
struct DosDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// Durations of the DOS clock: it advances in timer ticks, 18.2 a second.
inline constexpr double kTicksPerSecond = 18.2;

class DosClock {
 public:
  virtual ~DosClock() = default;

  // Functions 2Ch and 2Ah. DOS always answers; none when the clock could
  // not be read (on Linux, a clock file that cannot be), rather than some
  // other clock's time.
  [[nodiscard]] virtual std::optional<DosTime> dos_get_time() = 0;
  [[nodiscard]] virtual std::optional<DosDate> dos_get_date() = 0;
  // Functions 2Dh and 2Bh. Return false when the clock refused the value
  // (DOS answers AL = FFh for an invalid time or date; Linux also refuses
  // without the right to set the clock); the clock is then unchanged.
  [[nodiscard]] virtual bool dos_set_time(const DosTime& time) = 0;
  [[nodiscard]] virtual bool dos_set_date(const DosDate& date) = 0;
  // Sets the clock to a time code's local date and time, that of a line
  // whose on-time character arrived at `arrived_ns` (SerialArrival's
  // monotonic_ns). DOS has only the two calls above: a DOS PC makes them,
  // the time first, with `time.hundredths` standing for what a slow PC took
  // between the character and the setting. A machine that can instead sets
  // both in one step to the line's second plus the time that has really
  // passed since the arrival, by a clock that setting the time does not
  // move (the Linux PC does; `time.hundredths` plays no part there), so
  // that the clock is never a day off for a moment at midnight. False when
  // refused.
  [[nodiscard]] virtual bool dos_set_clock(const DosDate& date, const DosTime& time,
                                           int64_t arrived_ns) = 0;

  // Returns once the DOS clock has advanced by `ticks` ticks of 1/18.2 s.
  // Nobody spins: each machine waits in its own way.
  virtual void wait_ticks(int ticks) = 0;
};

}  // namespace chronex

#endif  // CHRONEX_MACHINE_DOS_CLOCK_H_
