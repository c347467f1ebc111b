// Fuzzes the time-code path: successive lines through the parser, the
// check of each time code against the one before, the conversion to local
// time, the difference log, the clock setting and the comparison, against
// clock readings the input chooses, CMOS bytes that are not valid BCD
// included.
//
// Input: utcdif, dsflag, atflag, setclk, the DOS clock's seven fields, the
// CMOS clock's seven bytes, whether the CMOS clock reads at all; the rest is
// up to four lines separated by 0xFF bytes (a usable time code needs the
// line before it to name the second before).
//
// Property: a valid UTC date and time stays a valid date and time after the
// conversion to local time, for every offset chronex.cfg can hold.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "client/client.h"
#include "client/clock_comparison.h"
#include "client/clock_setting.h"
#include "client/difference_log.h"
#include "client/line_time.h"
#include "client/time_code.h"
#include "client/time_code_check.h"
#include "fuzz/fuzz_support.h"
#include "sim/sim_pc.h"

namespace {

using chronex::ReceivedTime;

// A simulated PC whose clocks read what the input says; settings go to the
// simulated clocks as usual.
class ReadingPc : public chronex::sim::SimPc {
 public:
  ReadingPc(chronex::fuzz::Input& in) : SimPc(chronex::sim::SimSetup{}) {
    dos_time_ = {in.byte(), in.byte(), in.byte(), in.byte()};
    dos_date_ = {1900 + in.byte(), in.byte(), in.byte()};
    rtc_time_ = {in.byte(), in.byte(), in.byte()};
    rtc_date_ = {in.byte(), in.byte(), in.byte(), in.byte()};
    rtc_readable_ = in.flag();
  }
  std::optional<chronex::DosTime> dos_get_time() override { return dos_time_; }
  std::optional<chronex::DosDate> dos_get_date() override { return dos_date_; }
  std::optional<chronex::RtcTime> rtc_read_time() override {
    if (!rtc_readable_) return std::nullopt;
    return rtc_time_;
  }
  std::optional<chronex::RtcDate> rtc_read_date() override {
    if (!rtc_readable_) return std::nullopt;
    return rtc_date_;
  }

 private:
  chronex::DosTime dos_time_;
  chronex::DosDate dos_date_;
  chronex::RtcTime rtc_time_;
  chronex::RtcDate rtc_date_;
  bool rtc_readable_;
};

bool leap(int years_since_1900) { return (years_since_1900 + 1900) % 4 == 0; }

bool valid(const ReceivedTime& t) {
  static constexpr int kLengths[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.month < 1 || t.month > 12 || t.day < 1) return false;
  const int length = t.month == 2 && leap(t.year) ? 29 : kLengths[t.month];
  return t.day <= length && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
         t.second >= 0 && t.second <= 59;
}

std::string describe(const ReceivedTime& t) {
  char text[96];
  std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d count %d", t.year, t.month, t.day, t.hour,
                t.minute, t.second, t.dstcount);
  return text;
}

// The property: whatever a line holds, a valid time it scans to stays a
// valid time in local time.
void check_conversion(const std::string& line, int16_t utcdif, int16_t dsflag) {
  const std::optional<ReceivedTime> scanned = chronex::parse_time_code(line.c_str());
  if (!scanned || !valid(*scanned)) return;
  const ReceivedTime& received = *scanned;
  ReceivedTime local = received;
  chronex::to_local_time(local, utcdif, dsflag);
  if (!valid(local)) {
    chronex::fuzz::violated("a valid time stays valid in local time",
                            describe(received) + " -> " + describe(local));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  chronex::fuzz::Input in(data, size);
  const int16_t utcdif = static_cast<int16_t>(in.in_range(-24, 24));
  const int16_t dsflag = static_cast<int16_t>(in.in_range(-1, 1));
  const int16_t atflag = static_cast<int16_t>(in.in_range(0, 1));
  const int16_t setclk = static_cast<int16_t>(in.in_range(0, 1));
  ReadingPc pc(in);
  chronex::Configuration config;
  chronex::Client client(pc, config);
  config.utcdif = utcdif;
  config.dsflag = dsflag;
  config.atflag = atflag;
  config.setclk = setclk;
  const std::string_view rest = in.rest();
  size_t start = 0;
  for (int n = 0; n < 4 && start <= rest.size(); ++n) {
    const size_t end = std::min(rest.find('\xff', start), rest.size());
    const std::string line(rest.substr(start, end - start));
    start = end + 1;
    check_conversion(line, utcdif, dsflag);
    // The lines arrive a second apart, as the service sends them.
    const chronex::SerialArrival on_time{0, n * chronex::kLineStepNs, false};
    const chronex::TimedLine timed =
        chronex::timed_line(client.time_codes.observe(line.c_str(), on_time), client.config.zone());
    client.difference_log.reset(std::fopen("/dev/null", "a"));
    const chronex::ClockActions actions{client.machine.console, client.config, client.clocks(),
                                        client.outcome};
    chronex::log_difference(actions, client.difference_log.get(), timed);
    client.difference_log.reset();
    chronex::set_clocks(actions, client.measured, client.run.unmeasured_setting, timed);
    chronex::compare_clocks(actions, timed);
  }
  return 0;
}
