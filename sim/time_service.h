// The simulated time service at the far end of the call.
//
// Once connected it sends, without being asked, a few lines of text (at
// 1200 bit/s only) and then one time-code line a second. The last byte of a
// time-code line, the on-time character, finishes arriving exactly at the
// second the line names:
//   1200 bit/s  "\r\nYY-MM-DD HH:MM:SS CC UTC *"  (UTC; CC the daylight-saving
//                                                   countdown, two digits)
//   300 bit/s   "\r\nHH:MM:SS *"
// A leap second (SimSetup::leap_second_day) is a line of its own, second 60
// of the day's last minute. The service ends at the end of 2079, the last
// year its two-digit year names: it falls silent after 2079-12-31 23:59:59.
//
// After a "%" it sends nothing more.
//
// The service measures the line as a telephone time service does. Each
// on-time character that comes back ("*" or "#") within half a second of
// leaving it is tied to that line, once: the time from the on-time
// character's leaving to its return having fully arrived, less the byte
// time the returned character itself took, in the whole milliseconds of the
// service's clock, is one round trip. The median of
// the last few round trips is the service's estimate; once it has timed
// SimSetup::service_round_trips of them it sends every later line early by
// half the estimate, so that the on-time character reaches the caller on
// its second when the line is as slow back as it is out, and ends those
// lines with "#" instead of "*". Through a line without delay the estimate
// is the caller's own turnaround: nothing in virtual time, and less than a
// millisecond, so nothing, on a pseudo-terminal.
//
// A test may rewrite any line before it goes out (SimSetup::rewrite_line). A
// time-code line rewritten to the same length or shorter still ends on its
// second; one made longer starts when the unchanged line would have, ends
// late, and the next line marks the first second it can still reach.
//
// The service is event driven and owns no clock: its driver (the modem) asks
// when the next line is due, takes it at that time and hands over every byte
// that comes in, each with the time it arrived.
#ifndef CHRONEX_SIM_TIME_SERVICE_H_
#define CHRONEX_SIM_TIME_SERVICE_H_

#include <cstdint>
#include <deque>
#include <string>

#include "sim/line_timing.h"
#include "sim/sim_setup.h"

namespace chronex::sim {

// One line on its way to the caller: its bytes follow one another, one byte
// time each, from start_us on.
struct ServiceLine {
  int64_t start_us;
  std::string text;
};

class Service {
 public:
  // Uses service_utc_start, service_stops_after_lines and rewrite_line of its
  // own copy of the setup.
  explicit Service(const SimSetup& setup);

  void set_bit_rate(int bits_per_second);
  // The call stands from `at_us` on; the first line may start then.
  void connect(int64_t at_us);
  void disconnect();

  // When the next line starts going out; kNever when no line will.
  [[nodiscard]] int64_t next_line_us() const;
  // Makes the next line. Call at `at_us` >= next_line_us(); the line never
  // starts before `at_us`.
  [[nodiscard]] ServiceLine take_line(int64_t at_us);

  // A byte from the caller that arrived at `at_us`.
  void receive(uint8_t byte, int64_t at_us);
  [[nodiscard]] const std::string& received() const { return received_; }
  // The median of the last round trips timed, microseconds; 0 before the
  // first. Half of it is the advance once the service has measured.
  [[nodiscard]] int64_t round_trip_us() const;

 private:
  [[nodiscard]] bool sends_text() const;
  [[nodiscard]] std::string time_code(int64_t mark_us) const;
  // The service's UTC at the time `at_us`; `*leap` is set during its leap
  // second, which shows as second 59 of the UTC returned.
  [[nodiscard]] CivilTime utc_at(int64_t at_us, bool* leap) const;
  [[nodiscard]] int64_t next_mark_us() const;
  [[nodiscard]] int64_t line_us(size_t length) const {
    return static_cast<int64_t>(length) * byte_us_;
  }
  // How early a time-code line goes out: half the estimate once measured.
  [[nodiscard]] int64_t advance_us() const;
  void time_round_trip(uint8_t byte, int64_t at_us);

  const SimSetup setup_;
  int64_t utc_at_zero_us_;  // the service's UTC at time 0, in microseconds
  // The start of the leap second on the clock the service started from;
  // kNever for none.
  int64_t leap_second_us_ = kNever;
  int bits_per_second_ = 1200;
  int64_t byte_us_;
  bool silent_;  // after a "%" or the setup's stop
  bool connected_ = false;
  int lines_sent_ = 0;  // every line, text lines included
  int text_lines_sent_ = 0;
  int64_t line_free_us_ = 0;       // when the last line's last byte ended
  int64_t last_mark_us_ = kNever;  // when the last time-code line ended
  bool last_mark_tied_ = false;    // a returned character was tied to it
  int round_trips_timed_ = 0;
  std::deque<int64_t> round_trips_us_;  // the last few, oldest first
  std::string received_;
};

}  // namespace chronex::sim

#endif  // CHRONEX_SIM_TIME_SERVICE_H_
