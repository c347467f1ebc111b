// Whole calls of the real chronex over a pseudo-terminal, against zabsim in
// real time. Each takes real seconds (a call lasts about half a minute), so
// they are few: each shows what a call on the simulated PC cannot, that the
// Linux PC keeps the line's timing and its clocks to the millisecond.
//
// Safety: chronex always gets its own pseudo-terminal or a missing path for
// both ports, a clock file and a printer-port file, never a default device.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "common/site_state.h"
#include "common/time_units.h"
#include "platform/clock_file.h"
#include "platform/local_time.h"
#include "platform/sock_refclock.h"
#include "testsupport/datagram_receiver.h"
#include "testsupport/folder_watch.h"
#include "testsupport/processes.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

// How late after an on-time character the clocks may be set and the port
// pulsed. It takes 3 to 7 ms on a quiet machine (the pulse, the returned
// character, the clock file's rewrites); a machine loaded many times over,
// and the sanitizers, have been seen to take 125 ms. Still far closer than
// any fault of a whole second, of the hundredths or of the zone.
constexpr int64_t kLateUs = 200000;

// How early the computer clock may be set: zabsim's service sends its lines
// early by half the round trips it measured, which a loaded machine makes
// tens of milliseconds; well short of the tenth of a second a DOS PC adds.
constexpr int64_t kEarlyUs = 50000;

class Call : public testing::Test {
 protected:
  std::vector<std::string> environment(const std::string& com1) const {
    std::vector<std::string> env = chronex_environment(folder_, com1);
    // Missing unless a test writes it: an RTC in UTC, whatever the
    // machine's own adjtime file says.
    env.push_back("CHRONEX_ADJTIME=" + folder_.file("adjtime"));
    return env;
  }
  Finished call(const std::string& com1, const std::string& input = "", const Watch& watch = {}) {
    write_file(folder_.file("input"), input);
    return run_chronex(folder_.file(""), environment(com1), folder_.file("input"), watch);
  }

  ScratchFolder folder_;
  std::string clock_ = folder_.file("clock");
  std::string lpt_ = folder_.file("lpt");
};

// Standard error of a call that went well: its summary alone, which ends in
// `done`, with the call's length in whole seconds (about 35 on a quiet
// machine).
void expect_only_summary(const std::string& errors, const std::string& done) {
  int seconds = 0;
  char rest[160] = "";
  ASSERT_EQ(std::sscanf(errors.c_str(), "chronex: call of %d s: %159[^\n]", &seconds, rest), 2)
      << errors;
  EXPECT_EQ(std::string(rest), done);
  EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
  EXPECT_GE(seconds, 30);
}

// The difference log's two offsets and their units; false when the line is
// not one.
bool logged_offsets(const std::string& log, double* dos, double* cmos) {
  char dos_unit = 0, cmos_unit = 0;
  return std::sscanf(log.c_str(), "%*2d-%*2d-%*2d %*2d:%*2d:%*2d %lf%c %lf%c", dos, &dos_unit, cmos,
                     &cmos_unit) == 4 &&
         dos_unit == 's' && cmos_unit == 's';
}

// The printer-port file's writes: (seconds, value) per line.
std::vector<std::pair<double, int>> port_writes(const std::string& text) {
  std::vector<std::pair<double, int>> writes;
  std::istringstream lines(text);
  double at = 0;
  std::string value;
  while (lines >> at >> value) writes.emplace_back(at, std::stoi(value, nullptr, 16));
  return writes;
}

TEST_F(Call, SetsTheClocksToTheMillisecondLogsAndPulsesOnTheSecond) {
  write_file(folder_.file("chronex.cfg"), "T9,5550142\r\n1ehysa\r\nm\r\n1\r\n1");
  write_file(clock_, "dos -267.3\r\ncmos 41\r\n");
  Zabsim zabsim({"--stops", "20"});

  const Finished run = call(zabsim.slave_path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("\n Computer clock set."), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\n CMOS clock set."), std::string::npos);
  expect_only_summary(run.errors,
                      "17 lines, clocks set, log written, ended: the service fell silent");

  // Set from the setting line: the DOS clock to the service's time, its
  // second plus the time since its on-time character was read, so only as
  // late as that read; the CMOS clock to the second.
  const ClockOffsets offsets = read_clock_offsets(clock_).value();
  EXPECT_LE(offsets.dos_us, kEarlyUs);
  EXPECT_GE(offsets.dos_us, -kLateUs);
  // The CMOS clock keeps the phase of its seconds: it started on the
  // system clock's seconds and goes on so.
  EXPECT_EQ(offsets.cmos_us, 0);

  // Logged one line earlier, before the setting: the offsets the file held.
  const std::string log = read_file(folder_.file("chronex.dif"));
  double dos = 0, cmos = 0;
  ASSERT_TRUE(logged_offsets(log, &dos, &cmos)) << log;
  EXPECT_EQ(log.size(), 17u + 10 + 10 + 2) << log;
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  EXPECT_NEAR(dos, -267.3, 0.01 + micros_as_seconds(kLateUs));
  EXPECT_NEAR(cmos, 41.0, 0.01);

  // The probe (01 then 00), then one pulse at each of the 17 good lines:
  // the service's 20 lines less the three lines of text that the first read
  // takes in with the first time code. Each pulse comes within a few ms of
  // the second its on-time character marks: after it, or before it by what
  // the service took out for a round trip that a loaded machine made a
  // millisecond or more.
  const auto writes = port_writes(read_file(lpt_));
  ASSERT_EQ(writes.size(), 2u * 18) << read_file(lpt_);
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].second, i % 2 == 0 ? 0x01 : 0x00) << i;
    if (i >= 2 && i % 2 == 0) {
      const double phase = writes[i].first - static_cast<int64_t>(writes[i].first);
      EXPECT_TRUE(phase < micros_as_seconds(kLateUs) || phase > 1 - micros_as_seconds(kEarlyUs))
          << i << " " << phase;
    }
  }
}

TEST_F(Call, ManualDialingTakesTheAnswerFromStandardInput) {
  write_file(folder_.file("chronex.cfg"), "Manual Dialing\r\n1ehnsn\r\nm\r\n1\r\n0");
  Zabsim zabsim({"--manual"});

  const Finished run = call(zabsim.slave_path(), "y\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("\n Ready for manual dialing. Please dial now. \n enter"
                            " y <return> if connected, n <return> otherwise\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("modem answer"), std::string::npos);
  EXPECT_NE(run.output.find("\n Computer clock set."), std::string::npos) << run.output;
  EXPECT_LE(read_clock_offsets(clock_)->dos_us, kEarlyUs);
  EXPECT_GE(read_clock_offsets(clock_)->dos_us, -kLateUs);
  // atflag 0: the CMOS clock is neither set nor compared.
  EXPECT_EQ(read_clock_offsets(clock_)->cmos_us, 0);
}

TEST_F(Call, HungUpLineEndsTheCallWithoutSettingOrSpinning) {
  write_file(clock_, "dos -267.3\r\ncmos 41\r\n");
  Zabsim zabsim({"--carrier-lost", "5"});

  const Finished run = call(zabsim.slave_path());
  EXPECT_EQ(run.status, 4);  // no time code came
  EXPECT_NE(run.errors.find(", ended: carrier lost\n"), std::string::npos) << run.errors;
  EXPECT_NE(run.output.find("CONNECT"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("clock set"), std::string::npos) << run.output;
  EXPECT_EQ(read_file(clock_), "dos -267.3\r\ncmos 41\r\n");
  EXPECT_TRUE(zabsim.has_exited());
  // Some forty seconds of waiting on a dead line cost next to nothing.
  EXPECT_LT(run.cpu_seconds, 0.5);
}

// A call of a chosen length: with pulses on it hangs up at the first line
// CHRONEX_CALL_SECONDS after the connection, though the service goes on,
// having done all it was asked; chronex.state keeps it.
TEST_F(Call, ACallOfAChosenLengthHangsUpHavingDoneAll) {
  write_file(folder_.file("chronex.cfg"), "T9,5550142\r\n1ehyda\r\nm\r\n1\r\n1");
  write_file(clock_, "dos -267.3\r\ncmos 41\r\n");
  Zabsim zabsim({});
  std::vector<std::string> env = environment(zabsim.slave_path());
  env.push_back("CHRONEX_CALL_SECONDS=20");
  write_file(folder_.file("input"), "");

  const Finished run = run_chronex(folder_.file(""), env, folder_.file("input"));
  EXPECT_EQ(run.status, 0) << run.errors;
  const std::string ending = ", ended: CHRONEX_CALL_SECONDS=20 reached\n";
  ASSERT_GE(run.errors.size(), ending.size());
  EXPECT_EQ(run.errors.substr(run.errors.size() - ending.size()), ending) << run.errors;
  int lines = 0;
  ASSERT_EQ(std::sscanf(run.errors.c_str(), "chronex: call of %*d s: %d lines", &lines), 1)
      << run.errors;
  // Lines come a second apart from the connection on; the service's text
  // comes with the first.
  EXPECT_GE(lines, 17);
  EXPECT_LE(lines, 21);
  // Every line was pulsed: a pulse is two writes of the control register,
  // after the two of the probe before the dial.
  EXPECT_EQ(port_writes(read_file(lpt_)).size(), 2u + 2u * lines);

  const StateReading state = read_state_file(folder_.file("chronex.state"));
  ASSERT_EQ(state.kind, StateReading::Kind::kRead);
  ASSERT_TRUE(state.state.last_call);
  EXPECT_EQ(state.state.last_call->status, 0);
  EXPECT_EQ("chronex: " + state.state.last_call->summary + "\n", run.errors);
  ASSERT_EQ(state.state.logged.size(), 1u);
  EXPECT_NEAR(micros_as_seconds(state.state.logged[0].computer_us), -267.3,
              0.01 + micros_as_seconds(kLateUs));
  EXPECT_EQ(state.state.logged[0].cmos_us, 41'000'000);
  EXPECT_EQ(state.state.logged[0].set, ClocksSet::kNone);
  EXPECT_LE(state.state.last_call->end_utc_s, system_now_us() / kMicrosPerSecond);
}

TEST_F(Call, NoDeviceIsRefusedForWantOfCtsAndNamedByItsVariable) {
  const Finished run = call(folder_.file("no-such-tty"));
  EXPECT_EQ(run.status, 1);
  const std::string message = "\nCannot dial because modem does not show clear to send (CTS).";
  ASSERT_GE(run.output.size(), message.size());
  EXPECT_EQ(run.output.substr(run.output.size() - message.size()), message);
  // The summary names the device's fault, not the modem.
  const std::string fault =
      "cannot open the serial device CHRONEX_COM1=" + folder_.file("no-such-tty") +
      ": No such file or directory";
  EXPECT_EQ(run.errors, "chronex: " + fault + "\nchronex: no call: " + fault + "\n");
  EXPECT_FALSE(std::filesystem::exists(clock_));
}

// A busy line is a failure a scheduler sees, and on the journal's stream
// each line of standard error carries its priority; standard output is
// as ever.
TEST_F(Call, ABusyLineEndsWithItsOwnStatusAndTheJournalSeesAnError) {
  Zabsim zabsim({"--busy"});
  const std::string errors = folder_.file("input.errors");
  write_file(errors, "");
  struct stat stream {};
  ASSERT_EQ(stat(errors.c_str(), &stream), 0);
  std::vector<std::string> env = environment(zabsim.slave_path());
  env.push_back("JOURNAL_STREAM=" + std::to_string(stream.st_dev) + ":" +
                std::to_string(stream.st_ino));
  write_file(folder_.file("input"), "");
  const Finished run = run_chronex(folder_.file(""), env, folder_.file("input"));
  EXPECT_EQ(run.status, 8);
  EXPECT_EQ(run.errors, "<3>chronex: no connection: BUSY\n");
  const std::string answer = "\n modem answer= BUSY";
  ASSERT_GE(run.output.size(), answer.size()) << run.output;
  EXPECT_EQ(run.output.substr(run.output.size() - answer.size()), answer);
}

// A whole call in some zone: the service starts at a chosen UTC, the
// computer's clocks start off by known amounts from it, and the system's
// zone (TZ, and an RTC that keeps local time) is whatever the site has.
struct ZoneCase {
  const char* name;
  const char* tz;  // nullptr: TZ unset
  const char* line3;
  int dsflag;
  const char* start;  // the service's UTC when zabsim starts
  int zone_s;         // the local time of chronex.cfg and the service minus UTC
  bool local_rtc;     // the adjtime file says LOCAL
  int rtc_zone_s;     // the RTC's fields minus UTC: TZ's offset for a local RTC
  double dos_off_s;   // the DOS clock minus the service's UTC, before the call
};

void PrintTo(const ZoneCase& c, std::ostream* out) { *out << c.name; }

// Central European time; US Mountain time. POSIX rules, no zone database.
constexpr char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr char kDenver[] = "MST7MDT,M3.2.0,M11.1.0";

// 20 March 2027 lies in the weeks when the US already keeps daylight time
// (the service's countdown says so) and the EU does not yet; 5 July in
// summer for both.
const ZoneCase kZoneCases[] = {
    {"BerlinDaylightSavingOnBetweenTheChanges", kBerlin, "+1", 1, "2027-03-20 12:00:00",
     2 * kSecondsPerHour, false, 0, -267.3},
    {"BerlinDaylightSavingOnInSummer", kBerlin, "+1", 1, "2027-07-05 12:00:00", 2 * kSecondsPerHour,
     false, 0, -267.3},
    {"BerlinDaylightSavingOffBetweenTheChanges", kBerlin, "+1", 0, "2027-03-20 12:00:00",
     kSecondsPerHour, false, 0, -267.3},
    {"BerlinDaylightSavingOffInSummer", kBerlin, "+1", 0, "2027-07-05 12:00:00", kSecondsPerHour,
     false, 0, -267.3},
    {"DenverWithUniversalTime", kDenver, "z", 0, "2027-07-05 12:00:00", 0, false, 0, -267.3},
    {"TzUnset", nullptr, "m", 1, "2026-12-15 17:03:00", -7 * kSecondsPerHour, false, 0, -267.3},
    {"TzInvalid", "No/Such/Zone", "m", 1, "2026-12-15 17:03:00", -7 * kSecondsPerHour, false, 0,
     -267.3},
    {"HalfHourSystemZoneWholeHourLine3", "IST-5:30", "+5", 0, "2026-12-15 17:03:00",
     5 * kSecondsPerHour, false, 0, -267.3},
    // 01:30 daylight time on the day the zone repeats that hour, from a DOS
    // clock a day behind: the time of day is set on the wrong date first.
    {"FirstPassOfTheRepeatedHourFromADayOff", kDenver, "m", 1, "2026-11-01 07:30:00",
     -6 * kSecondsPerHour, false, 0, -86400 - 267.3},
    // The RTC gets the zone's standard time, an hour behind the service's
    // daylight time.
    {"RtcInLocalTime", kBerlin, "+1", 1, "2027-03-20 12:00:00", 2 * kSecondsPerHour, true,
     kSecondsPerHour, -267.3},
};

class ZoneCall : public Call, public testing::WithParamInterface<ZoneCase> {};

// These calls check zones, not milliseconds (the first test above does): a
// machine loaded by other builds may wake chronex late by this much, still
// far from any fault of a zone or of its seconds.
constexpr double kZoneLateS = 0.5;

// Seconds since 1970 of "YYYY-MM-DD hh:mm:ss" read as UTC.
int64_t utc_seconds(const std::string& text) {
  std::tm tm{};
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
              &tm.tm_min, &tm.tm_sec);
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return timegm(&tm);
}

// The fields of a report or log line ("YY-MM-DD hh:mm:ss", hundredths after
// a point when `with_hundredths`) after `label`, as seconds since 1970 read
// as UTC; -1 when the label is missing.
double shown_seconds(const std::string& text, const std::string& label, bool with_hundredths) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
  const int fields = std::sscanf(text.c_str() + at + label.size(), "%d-%d-%d %d:%d:%d.%d", &year,
                                 &month, &day, &hour, &minute, &second, &hundredths);
  if (fields < (with_hundredths ? 7 : 6)) return -1;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%d-%d-%d %d:%d:%d", 2000 + year, month, day, hour, minute,
                second);
  return utc_seconds(stamp) + (with_hundredths ? hundredths / 100.0 : 0);
}

// A logged offset in seconds ("-267.30s", "-1.00d").
double logged_seconds(double value, char unit) {
  switch (unit) {
    case 'd':
      return value * kSecondsPerDay;
    case 'h':
      return value * kSecondsPerHour;
    case 'm':
      return value * kSecondsPerMinute;
  }
  return value;
}

TEST_P(ZoneCall, SetsTheClocksToTheServicesUtcAndComparesInTheLinesZone) {
  const ZoneCase& c = GetParam();
  write_file(folder_.file("chronex.cfg"), std::string("T9,5550142\r\n1ehnsa\r\n") + c.line3 +
                                              "\r\n" + std::to_string(c.dsflag) + "\r\n1");
  const int64_t start = utc_seconds(c.start);
  // The service's UTC minus the system clock lies between these two, by
  // when zabsim took its start.
  const double lead_high = start - micros_as_seconds(system_now_us());
  Zabsim zabsim({"--start", c.start, "--stops", "20"});
  const double lead_low = start - micros_as_seconds(system_now_us());
  const double lead = (lead_low + lead_high) / 2;
  const double window = lead_high - lead_low;
  // The CMOS clock 41 s fast, in whole seconds of the system clock.
  write_file(clock_, "dos " + std::to_string(lead + c.dos_off_s) + "\r\ncmos " +
                         std::to_string(std::llround(lead) + c.rtc_zone_s + 41) + "\r\n");
  write_file(folder_.file("adjtime"),
             c.local_rtc ? "0.0 0 0.0\n0\nLOCAL\n" : "0.0 0 0.0\n0\nUTC\n");
  std::vector<std::string> env = environment(zabsim.slave_path());
  env.erase(std::find(env.begin(), env.end(), std::string(kSettingsZone)));  // the fixture's TZ
  if (c.tz != nullptr) env.push_back(std::string("TZ=") + c.tz);
  write_file(folder_.file("input"), "");

  const Finished run = run_chronex(folder_.file(""), env, folder_.file("input"));
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  // Without pulses the call ends after the comparison line: 15 lines.
  expect_only_summary(run.errors, "15 lines, clocks set, log written");
  EXPECT_NE(run.output.find("\n Computer clock set.\n CMOS clock set."), std::string::npos)
      << run.output;

  // The DOS clock at the service's UTC, a few ms late; the RTC's fields at
  // its UTC second, or the zone's local time of it, keeping the phase of its
  // seconds.
  const ClockOffsets offsets = read_clock_offsets(clock_).value();
  EXPECT_LE(micros_as_seconds(offsets.dos_us), lead_high + micros_as_seconds(kEarlyUs));
  EXPECT_GE(micros_as_seconds(offsets.dos_us), lead_low - kZoneLateS);
  EXPECT_LE(micros_as_seconds(offsets.cmos_us), lead_high + c.rtc_zone_s + 1);
  EXPECT_GE(micros_as_seconds(offsets.cmos_us), lead_low + c.rtc_zone_s - 1);

  // Logged before the setting: the service's local time, then the true
  // offsets of both clocks.
  const std::string log = read_file(folder_.file("chronex.dif"));
  const double stamp = shown_seconds(log, "", false);
  EXPECT_GE(stamp - c.zone_s, start) << log;
  EXPECT_LE(stamp - c.zone_s, start + 120) << log;  // the dial and the first lines
  double dos = 0, cmos = 0;
  char dos_unit = 0, cmos_unit = 0;
  ASSERT_EQ(std::sscanf(log.c_str(), "%*2d-%*2d-%*2d %*2d:%*2d:%*2d %lf%c %lf%c", &dos, &dos_unit,
                        &cmos, &cmos_unit),
            4)
      << log;
  const double dos_tolerance = dos_unit == 's' ? 0.01 + window + kZoneLateS : 0.01 * kSecondsPerDay;
  EXPECT_NEAR(logged_seconds(dos, dos_unit), c.dos_off_s, dos_tolerance) << log;
  EXPECT_EQ(cmos_unit, 's') << log;
  EXPECT_NEAR(cmos, 41.0, 1.0 + window) << log;

  // Compared one line after the setting, both clocks in the line's zone:
  // the DOS clock within a little of the service, the CMOS clock within a
  // tick of its second.
  const double zab = shown_seconds(run.output, "\n ZAB time     = ", true);
  EXPECT_GE(zab - c.zone_s, start) << run.output;
  EXPECT_LE(zab - c.zone_s, start + 120) << run.output;
  const double dos_shown = shown_seconds(run.output, "\n Computer time= ", true);
  EXPECT_GE(dos_shown - zab, -kZoneLateS) << run.output;
  EXPECT_LE(dos_shown - zab, kZoneLateS) << run.output;
  const double cmos_shown = shown_seconds(run.output, "\nCMOS time= ", false);
  EXPECT_EQ(shown_seconds(run.output, "\nZAB  time= ", false), zab) << run.output;
  EXPECT_LE(std::abs(cmos_shown - zab), 1.0) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Sites, ZoneCall, testing::ValuesIn(kZoneCases),
                         [](const testing::TestParamInfo<ZoneCase>& info) {
                           return std::string(info.param.name);
                         });

// Stops chronex for `seconds` (SIGSTOP), then lets it go on (SIGCONT), as
// Ctrl-Z and fg would; the service goes on sending meanwhile, and what it
// sends waits in the kernel. Called when chronex has just done with a line:
// the stop comes half a second later, once it is surely reading the next
// one (which the service sends a second after the last), not before it
// began that read (which would drop what came meanwhile, as the 8250 did).
void hold_up(pid_t pid, double seconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(pid, SIGSTOP);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  kill(pid, SIGCONT);
}

// Time-code lines shown so far.
size_t time_codes_shown(const std::string& output) {
  size_t count = 0;
  for (size_t at = 0; (at = output.find(" UTC ", at)) != std::string::npos; ++at) ++count;
  return count;
}

// Lines of the service shown so far, whatever is left of them: each ends in
// its on-time character, which nothing else chronex shows holds. A line that
// came while chronex was not reading keeps only its last byte (as on the
// 8250), and is shown as that alone, without a time code: counted all the
// same, since chronex counts it among its lines too.
size_t service_lines_shown(const std::string& output) {
  return static_cast<size_t>(
      std::count_if(output.begin(), output.end(), [](char c) { return c == '*' || c == '#'; }));
}

// Whether the main thread of `pid` is asleep in ppoll(2), which chronex's
// main thread calls only to wait for the line's next byte, within a read of
// the line: /proc shows the number of the system call a sleeping thread is in.
bool waiting_for_the_line(pid_t pid) {
  std::ifstream syscall_file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return syscall_file >> number && number == SYS_ppoll;
}

// Holds chronex up once, when it has shown `lines` lines of the service and
// then begun to read the next: stopped (SIGSTOP) as soon as it waits for
// that line's bytes, and let go on (SIGCONT) `seconds` later. Its read has
// then begun, so what the service sends meanwhile waits in the kernel for it,
// behind the line's on-time character, which comes a second after the shown
// line's; `*reading` says whether the stop came in that read.
Watch hold_up_in_read_after(size_t lines, double seconds, std::shared_ptr<bool> reading) {
  auto done = std::make_shared<bool>(false);
  return {nullptr, [=](pid_t pid, const std::string& output) {
            if (*done || service_lines_shown(output) < lines) return;
            *done = true;
            // It shows a line just before it reads on; a second guards
            // against a hang and is far more than that takes.
            for (int ms = 0; ms < 1000 && !waiting_for_the_line(pid); ++ms) {
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            *reading = waiting_for_the_line(pid);
            kill(pid, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            kill(pid, SIGCONT);
          }};
}

// A leap second on the line: zabsim's 23:59:60 follows 23:59:59 and is
// shown like any other line. The next day's 00:00:00 follows it and counts:
// here it is the log's line, and the lines after it set and compare the
// clocks, at the service's UTC, one second behind the count of seconds the
// service started from.
TEST_F(Call, ALeapSecondIsShownAndTheLinesAfterItCount) {
  write_file(folder_.file("chronex.cfg"), "T9,5550142\r\n1ehnsa\r\nz\r\n0\r\n1");
  write_file(clock_, "dos 0\r\ncmos 0\r\n");
  const int64_t before_us = system_now_us();
  Zabsim zabsim({"--start", "2016-12-31 23:59:37", "--leap-second", "2016-12-31", "--stops", "18"});
  const int64_t after_us = system_now_us();

  const Finished run = call(zabsim.slave_path());
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("\n16-12-31 23:59:59 00 UTC #\n \r\n16-12-31 23:59:60 00 UTC #\n "
                            "Computer clock set.\n CMOS clock set."),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\n ZAB time     = 17-01-01 00:00:02.00"), std::string::npos);
  EXPECT_EQ(read_file(folder_.file("chronex.dif")).substr(0, 17), "17-01-01 00:00:00");
  expect_only_summary(run.errors, "15 lines, clocks set, log written");
  // The service's start minus the system clock's, less the leap second; the
  // DOS clock set to it, a little late.
  const int64_t start_us = 1483228777LL * kMicrosPerSecond;  // 2016-12-31 23:59:37 UTC
  const ClockOffsets offsets = read_clock_offsets(clock_).value();
  EXPECT_LE(offsets.dos_us, start_us - before_us - kMicrosPerSecond + kEarlyUs);
  EXPECT_GE(offsets.dos_us, start_us - after_us - kMicrosPerSecond - kLateUs);
}

// A stall while chronex waits for the log line: that line, when at last
// read, has ten seconds of the service's lines behind it. Nothing is
// logged, and the lines after it set no clock either.
TEST_F(Call, ALogLineThatWaitedInTheKernelIsNotLogged) {
  write_file(folder_.file("chronex.cfg"), "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  write_file(clock_, "dos -267.3\r\ncmos 41\r\n");
  Zabsim zabsim({"--stops", "32"});

  auto reading = std::make_shared<bool>(false);
  const Finished run = call(zabsim.slave_path(), "", hold_up_in_read_after(12, 10, reading));
  EXPECT_TRUE(*reading) << "chronex was not waiting for the log line when stopped\n" << run.output;
  EXPECT_EQ(run.status, 4) << run.output << run.errors;
  EXPECT_EQ(read_file(folder_.file("chronex.dif")), "");
  EXPECT_NE(run.errors.find("chronex: nothing written to chronex.dif: time code "),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find(" was not read as it arrived: more had come behind its on-time "
                            "character\n"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.output.find("clock set."), std::string::npos) << run.output;
  EXPECT_EQ(read_file(clock_), "dos -267.3\r\ncmos 41\r\n");
}

// The same while it waits for the setting line: the clocks were once set
// nine seconds slow from it. The log line before it is right.
TEST_F(Call, ASettingLineThatWaitedInTheKernelSetsNoClock) {
  write_file(folder_.file("chronex.cfg"), "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  write_file(clock_, "dos -267.3\r\ncmos 41\r\n");
  Zabsim zabsim({"--stops", "32"});
  FolderWatch written(folder_.file(""), IN_MODIFY);
  std::thread stopper;
  const Watch watch{[&](pid_t pid) {
                      stopper = std::thread([&written, pid] {
                        if (written.wait_for("chronex.dif", 120000)) hold_up(pid, 10);
                      });
                    },
                    nullptr};

  const Finished run = call(zabsim.slave_path(), "", watch);
  stopper.join();
  EXPECT_EQ(run.status, 4) << run.output << run.errors;
  double dos = 0, cmos = 0;
  const std::string log = read_file(folder_.file("chronex.dif"));
  ASSERT_TRUE(logged_offsets(log, &dos, &cmos)) << log;
  EXPECT_NEAR(dos, -267.3, 0.01 + micros_as_seconds(kLateUs));
  EXPECT_NEAR(cmos, 41.0, 0.01);
  EXPECT_NE(run.output.find("\n No time code in line; clocks not set."), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("clock set."), std::string::npos) << run.output;
  EXPECT_NE(run.errors.find("chronex: clocks not set: time code "), std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find(" was not read as it arrived: more had come behind its on-time "
                            "character\n"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(read_file(clock_), "dos -267.3\r\ncmos 41\r\n");
}

// A stall in the pulse phase of a call that feeds a time daemon: the line
// read late gives no sample (it gave one 4.8 s wrong), the fresh lines after
// it go on giving right ones.
TEST_F(Call, ALineThatWaitedInTheKernelGivesTheFeedNoSample) {
  write_file(folder_.file("chronex.cfg"), "T9,5550142\r\n1ehydn\r\nm\r\n1\r\n1");
  Zabsim zabsim({"--lead", "0.25", "--stops", "34"});
  const std::string socket = folder_.file("chronex.sock");
  Receiver receiver(socket);
  std::vector<SockSample> samples;
  std::atomic<bool> ended{false};
  std::thread collector([&] {
    while (!ended) {
      const std::string datagram = receiver.take(200);
      if (datagram.size() != sizeof(SockSample)) continue;
      samples.emplace_back();
      std::memcpy(&samples.back(), datagram.data(), sizeof(SockSample));
    }
  });
  std::vector<std::string> env = environment(zabsim.slave_path());
  env.push_back("CHRONEX_REFCLOCK=sock:" + socket);
  write_file(folder_.file("input"), "");
  int64_t resumed_s = 0;
  const Watch stall{nullptr, [&](pid_t pid, const std::string& output) {
                      if (resumed_s != 0 || time_codes_shown(output) < 13) return;
                      hold_up(pid, 5);
                      resumed_s = system_now_us() / kMicrosPerSecond;
                    }};
  const Finished run = run_chronex(folder_.file(""), env, folder_.file("input"), stall);
  ended = true;
  collector.join();

  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  // No reason, only the summary: a line read late is no failure of the call.
  EXPECT_EQ(run.errors.rfind("chronex: call of ", 0), 0u) << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
  ASSERT_NE(resumed_s, 0);
  // The service runs a quarter of a second ahead of the system clock.
  size_t after_stall = 0;
  for (const SockSample& sample : samples) {
    EXPECT_NEAR(sample.offset, 0.25, micros_as_seconds(kLateUs)) << sample.tv_sec;
    if (sample.tv_sec >= resumed_s) ++after_stall;
  }
  EXPECT_GE(samples.size(), 15u);
  EXPECT_GE(after_stall, 5u);
}

}  // namespace
}  // namespace chronex
