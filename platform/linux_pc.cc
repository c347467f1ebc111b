#include "platform/linux_pc.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/time_units.h"
#include "machine/packed_bcd.h"
#include "platform/clock_file.h"
#include "platform/parport_devices.h"
#include "platform/printer_port_file.h"
#include "platform/site_inspection.h"
#include "platform/stop_signals.h"
#include "platform/system_clocks.h"
#include "platform/waiting.h"

namespace chronex {
namespace {

std::string environment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

// "CHRONEX_COM2=/dev/ttyUSB9", or "/dev/ttyS1 (CHRONEX_COM2 unset)": a
// device that cannot be used is then found where it was chosen.
std::string device_label(const char* variable, const std::string& path) {
  if (std::getenv(variable) != nullptr) return std::string(variable) + "=" + path;
  return path + " (" + variable + " unset)";
}

std::unique_ptr<Clocks> make_clocks(const LinuxPcSetup& setup, Reasons* reasons) {
  if (!setup.clock_file) {
    return std::make_unique<SystemClocks>(
        std::make_unique<LinuxRtc>(setup.rtc, reasons, setup.sysfs), reasons);
  }
  return std::make_unique<ClockFile>(*setup.clock_file, reasons);
}

// The time since an on-time character arrived at `arrived_ns` on
// CLOCK_MONOTONIC, in microseconds; 0 for an arrival not yet come (or none
// known).
int64_t since_arrival_us(int64_t arrived_ns) {
  return arrived_ns <= 0 ? 0
                         : std::max<int64_t>(0, monotonic_now_ns() - arrived_ns) / kNanosPerMicro;
}

// The BIOS's packed-BCD time or date into `local`; false for a value no
// clock can hold.
bool decode_rtc_time(const RtcTime& time, LocalTime* local) {
  return decode_bcd(time.hour, &local->hour) && decode_bcd(time.minute, &local->minute) &&
         decode_bcd(time.second, &local->second) &&
         valid_time_of_day(local->hour, local->minute, local->second, 0);
}

bool decode_rtc_date(const RtcDate& date, LocalTime* local) {
  int century = 0, year = 0;
  if (!decode_bcd(date.century, &century) || !decode_bcd(date.year, &year) ||
      !decode_bcd(date.month, &local->month) || !decode_bcd(date.day, &local->day)) {
    return false;
  }
  local->year = century * 100 + year;
  return valid_date(local->year, local->month, local->day);
}

std::unique_ptr<IoPorts> make_printer_ports(const LinuxPcSetup& setup, Reasons* reasons) {
  if (!setup.lpt_file) {
    return std::make_unique<ParportDevices>(setup.parport_proc, setup.parport_dev, reasons);
  }
  return std::make_unique<PrinterPortFile>(*setup.lpt_file, reasons);
}

}  // namespace

LinuxPcSetup setup_from_environment() {
  LinuxPcSetup setup;
  setup.com1 = environment("CHRONEX_COM1", "/dev/ttyS0");
  setup.com2 = environment("CHRONEX_COM2", "/dev/ttyS1");
  setup.com1_label = device_label("CHRONEX_COM1", setup.com1);
  setup.com2_label = device_label("CHRONEX_COM2", setup.com2);
  const std::string clock = environment("CHRONEX_CLOCK", "system");
  if (clock != "system") setup.clock_file = clock;
  if (const char* lpt = std::getenv("CHRONEX_LPT")) setup.lpt_file = lpt;
  setup.adjtime = environment("CHRONEX_ADJTIME", "/etc/adjtime");
  setup.lock_folder = lock_folder_from_environment();
  const std::string refclock = environment("CHRONEX_REFCLOCK", "");
  const Result<std::optional<RefclockTarget>> feed = parse_refclock(refclock);
  if (feed.ok()) {
    setup.refclock = *feed;
  } else {
    setup.environment = Failure{"CHRONEX_REFCLOCK=\"" + refclock + "\" " + feed.failure().why};
  }
  return setup;
}

LinuxPc::LinuxPc(const LinuxPcSetup& setup)
    : reasons_([this](Severity severity, std::string_view line) {
        console_.write_error(severity, line);
      }),
      console_(setup.console_output, setup.console_error, reasons_.line_maker()),
      com1_(setup.com1, &reasons_, setup.sysfs, setup.com1_label),
      com2_(setup.com2, &reasons_, setup.sysfs, setup.com2_label),
      setup_(setup),
      clocks_(make_clocks(setup, &reasons_)),
      rtc_mode_(hardware_clock_mode(setup.adjtime, &reasons_)),
      printer_ports_(make_printer_ports(setup, &reasons_)),
      refclock_(setup.refclock ? make_refclock_feed(*setup.refclock, &reasons_) : nullptr) {}

// The line first: a console that takes nothing must not delay the modem's
// hang-up; then a few seconds for the console to drain.
LinuxPc::~LinuxPc() {
  serial_release(kCom1);
  serial_release(kCom2);
  console_.finish();
}

TtyLine& LinuxPc::line(int port) {
  if (port == kCom1) return com1_;
  if (port == kCom2) return com2_;
  return no_port_;
}

const std::string& LinuxPc::device(int port) const {
  return port == kCom1 ? setup_.com1 : setup_.com2;
}

Status LinuxPc::serial_lock(int port) {
  if (port != kCom1 && port != kCom2) return ok_status();
  auto locks = std::make_unique<DeviceLocks>(setup_.lock_folder, device(port));
  const DeviceLock::Result result = locks->take();
  const DeviceLock& failed = locks->failed();
  switch (result) {
    case DeviceLock::Result::kHeld:
      return Failure{device(port) + " is in use by process " + std::to_string(failed.holder()) +
                     " (lock file " + failed.path() + ")"};
    case DeviceLock::Result::kRefused:
      // Not ours to judge, so not ours to remove either: the user looks.
      return Failure{device(port) + " may be in use: its lock file " + failed.path() + " is " +
                     failed.error() + ", and is left alone"};
    case DeviceLock::Result::kNoFolder:
      // Machines without a lock folder still get the device's own lock.
      reasons_.report("no lock file " + failed.path() + ": " + failed.error(), Severity::kWarning);
      break;
    case DeviceLock::Result::kTaken:
      break;
  }
  if (!line(port).claim()) {
    return Failure{device(port) + " is in use by another process (it holds the device's lock)"};
  }
  // Programs that honour only the lock files must find ours there before
  // anything is sent.
  if (const std::optional<LostLock> lost = locks->lost()) {
    line(port).release();
    if (lost->why == DeviceLock::kLostToAnother) {
      return Failure{device(port) + " is in use by another process (its lock file " + lost->path +
                     " " + lost->why + ")"};
    }
    return Failure{device(port) + " cannot be used: its lock file " + lost->path + " " + lost->why};
  }
  locks_[port] = std::move(locks);
  return ok_status();
}

void LinuxPc::serial_release(int port) {
  if (port != kCom1 && port != kCom2) return;
  line(port).release();
  locks_[port].reset();
}

void LinuxPc::serial_drop_dtr(int port) { line(port).drop_dtr(kDtrDropUs); }

int LinuxPc::take_stop_signal() { return chronex::take_stop_signal(); }

// Built now, as the console would write it, for the handler that can build
// nothing.
void LinuxPc::prepare_insistent_stop(std::string_view summary) {
  const std::string text =
      "chronex: " + std::string(summary) + ", ended at once by a second signal\n";
  arm_insistent_stop_line(console_.error_line(Severity::kError, text));
}

uint8_t LinuxPc::serial_init(int port, uint8_t params) { return line(port).init(params); }
void LinuxPc::serial_send(int port, uint8_t byte) { line(port).send(byte); }
uint8_t LinuxPc::serial_receive(int port) { return line(port).receive(); }
void LinuxPc::serial_begin_read(int port) { line(port).begin_read(); }
bool LinuxPc::serial_wait_receive(int port, SerialStatus* status) {
  return line(port).wait_receive(status);
}
bool LinuxPc::serial_wait_transmit(int port) { return line(port).wait_transmit(); }
SerialArrival LinuxPc::serial_arrival(int port) { return line(port).arrival(); }
Status LinuxPc::serial_init_result(int port) { return line(port).init_result(); }

std::optional<LocalTime> LinuxPc::dos_local() {
  const std::optional<int64_t> now_us = clocks_->dos_now_us();
  if (!now_us) return std::nullopt;
  return fields_in_zone(*now_us, zone_offset_s_);
}

// The client reads a clock's time and then its date. Read apart, the two
// could straddle a change of second, and at midnight give one day's time with
// the next day's date; so the date read that follows a time read gives the
// date of that same reading, which it takes (a date read on its own reads
// the clock).
std::optional<LocalTime> LinuxPc::time_reading(Reading read, std::optional<LocalTime>& kept) {
  kept = (this->*read)();
  return kept;
}

std::optional<LocalTime> LinuxPc::date_reading(Reading read, std::optional<LocalTime>& kept) {
  if (!kept) return (this->*read)();
  std::optional<LocalTime> taken;
  taken.swap(kept);
  return taken;
}

std::optional<DosTime> LinuxPc::dos_get_time() {
  const std::optional<LocalTime> now = time_reading(&LinuxPc::dos_local, dos_reading_);
  if (!now) return std::nullopt;
  return DosTime{now->hour, now->minute, now->second,
                 static_cast<int>(now->microsecond / kMicrosPerHundredth)};
}

std::optional<DosDate> LinuxPc::dos_get_date() {
  const std::optional<LocalTime> now = date_reading(&LinuxPc::dos_local, dos_reading_);
  if (!now) return std::nullopt;
  return DosDate{now->year, now->month, now->day};
}

bool LinuxPc::dos_set_time(const DosTime& time) {
  dos_reading_.reset();
  if (!valid_time_of_day(time.hour, time.minute, time.second, time.hundredths)) return false;
  // DOS sets the time of day and keeps the date.
  std::optional<LocalTime> target = dos_local();
  if (!target) return false;
  target->hour = time.hour;
  target->minute = time.minute;
  target->second = time.second;
  target->microsecond = time.hundredths * kMicrosPerHundredth;
  return clocks_->dos_set_us(unix_time_in_zone(*target, zone_offset_s_));
}

bool LinuxPc::dos_set_date(const DosDate& date) {
  dos_reading_.reset();
  if (!valid_date(date.year, date.month, date.day)) return false;
  // DOS sets the date and keeps the time of day.
  std::optional<LocalTime> target = dos_local();
  if (!target) return false;
  target->year = date.year;
  target->month = date.month;
  target->day = date.day;
  return clocks_->dos_set_us(unix_time_in_zone(*target, zone_offset_s_));
}

bool LinuxPc::dos_set_clock(const DosDate& date, const DosTime& time, int64_t arrived_ns) {
  dos_reading_.reset();
  if (!valid_date(date.year, date.month, date.day) ||
      !valid_time_of_day(time.hour, time.minute, time.second, 0)) {
    return false;
  }
  const LocalTime line{date.year, date.month, date.day, time.hour, time.minute, time.second, 0};
  const int64_t line_us = unix_time_in_zone(line, zone_offset_s_);
  return clocks_->dos_set_us(line_us + since_arrival_us(arrived_ns));
}

void LinuxPc::wait_ticks(int ticks) {
  sleep_until_us(
      monotonic_now_us() +
      static_cast<int64_t>(ticks * static_cast<double>(kMicrosPerSecond) / kTicksPerSecond));
}

std::optional<LocalTime> LinuxPc::cmos_local() {
  const int64_t system_now_s = system_now_us() / kMicrosPerSecond;
  const std::optional<LocalTime> fields = clocks_->cmos_read();
  if (!fields) return std::nullopt;
  const std::optional<int64_t> instant = rtc_instant_of(rtc_mode_, *fields, system_now_s);
  if (!instant) return std::nullopt;
  return fields_in_zone(*instant * kMicrosPerSecond, zone_offset_s_);
}

bool LinuxPc::set_cmos_local(const LocalTime& local) {
  cmos_reading_.reset();  // a date read after a setting reads the clock set
  const int64_t instant = unix_time_in_zone(local, zone_offset_s_) / kMicrosPerSecond;
  return clocks_->cmos_write(rtc_fields_of(rtc_mode_, instant));
}

std::optional<RtcTime> LinuxPc::rtc_read_time() {
  const std::optional<LocalTime> now = time_reading(&LinuxPc::cmos_local, cmos_reading_);
  if (!now) return std::nullopt;
  return RtcTime{to_bcd(now->hour), to_bcd(now->minute), to_bcd(now->second)};
}

std::optional<RtcDate> LinuxPc::rtc_read_date() {
  const std::optional<LocalTime> now = date_reading(&LinuxPc::cmos_local, cmos_reading_);
  if (!now) return std::nullopt;
  return RtcDate{to_bcd(now->year / 100), to_bcd(now->year % 100), to_bcd(now->month),
                 to_bcd(now->day)};
}

// The kernel's RTC interface has no daylight-saving option; the byte the
// BIOS would have stored is not kept.
bool LinuxPc::rtc_set_time(const RtcTime& time, uint8_t /*daylight_saving*/) {
  LocalTime decoded;
  if (!decode_rtc_time(time, &decoded)) return false;
  std::optional<LocalTime> target = cmos_local();
  if (!target) return false;
  target->hour = decoded.hour;
  target->minute = decoded.minute;
  target->second = decoded.second;
  return set_cmos_local(*target);
}

bool LinuxPc::rtc_set_date(const RtcDate& date) {
  LocalTime decoded;
  if (!decode_rtc_date(date, &decoded)) return false;
  std::optional<LocalTime> target = cmos_local();
  if (!target) return false;
  target->year = decoded.year;
  target->month = decoded.month;
  target->day = decoded.day;
  return set_cmos_local(*target);
}

// The time to write moves on with the time since the arrival; for an RTC
// that wants its write at a moment of the second, the write waits for that
// moment of the time it is to keep.
bool LinuxPc::rtc_set_clock(const RtcDate& date, const RtcTime& time, uint8_t /*daylight_saving*/,
                            int64_t arrived_ns) {
  cmos_reading_.reset();
  LocalTime line;
  if (!decode_rtc_date(date, &line) || !decode_rtc_time(time, &line)) return false;
  const int64_t line_us = unix_time_in_zone(line, zone_offset_s_);
  const int64_t phase_us = clocks_->cmos_write_phase_us();
  if (phase_us >= 0) {
    const int64_t now_us = line_us + since_arrival_us(arrived_ns);
    const int64_t wait_us =
        ((phase_us - now_us) % kMicrosPerSecond + kMicrosPerSecond) % kMicrosPerSecond;
    sleep_until_us(monotonic_now_us() + wait_us);
  }
  const int64_t instant_s = (line_us + since_arrival_us(arrived_ns)) / kMicrosPerSecond;
  return clocks_->cmos_write(rtc_fields_of(rtc_mode_, instant_s));
}

uint8_t LinuxPc::port_in(uint16_t address) { return printer_ports_->port_in(address); }
void LinuxPc::port_out(uint16_t address, uint8_t value) {
  printer_ports_->port_out(address, value);
}

void LinuxPc::console_write(std::string_view text) { console_.write_output(text); }
void LinuxPc::console_report(Severity severity, std::string_view text) {
  reasons_.report(text, severity);
}
void LinuxPc::console_report_line(Severity severity, std::string_view line) {
  reasons_.report_line(line, severity);
}

int LinuxPc::console_read_char() {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = read(setup_.console_input, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR && stop_signal_pending() == 0) continue;
    return -1;
  }
}

std::string LinuxPc::refclock_name() {
  return refclock_ != nullptr ? setup_.refclock->name() : std::string();
}

int64_t LinuxPc::steady_now_us() { return monotonic_now_us(); }

Status LinuxPc::environment() { return setup_.environment; }

Status LinuxPc::refclock_send(const ClockSample& sample) {
  if (refclock_ == nullptr) return Failure{"no reference clock is named"};
  return refclock_->send(sample);
}

int64_t LinuxPc::utc_now_us() { return system_now_us(); }

Finding LinuxPc::inspect_serial(int port) {
  return inspect_serial_device(port == kCom1 ? "COM1" : "COM2", device(port),
                               port == kCom1 ? setup_.com1_label : setup_.com2_label, setup_.sysfs);
}

Finding LinuxPc::inspect_clock_setting(bool cmos) {
  if (setup_.clock_file) return inspect_clock_file_setting(cmos, *setup_.clock_file);
  return inspect_system_clock_setting(cmos, setup_.rtc, may_set_clocks());
}

Finding LinuxPc::inspect_printer_ports() {
  if (setup_.lpt_file) return inspect_printer_port_file(*setup_.lpt_file);
  return inspect_parports(setup_.parport_proc, setup_.parport_dev);
}

Finding LinuxPc::inspect_refclock() {
  return inspect_refclock_target(setup_.refclock ? &*setup_.refclock : nullptr);
}

}  // namespace chronex
