// The simulated PC drives the modem in virtual time. Time moves only inside
// the three waits; each wait runs the line from one event to the next
// (a byte arriving at either end, a modem or service timer), so a whole call
// costs a few thousand steps however long it lasts in virtual time.
#include "sim/sim_pc.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

#include "common/journal.h"
#include "common/reasons.h"
#include "common/text_format.h"
#include "common/time_units.h"
#include "sim/line_timing.h"
#include "sim/modem.h"
#include "sim/sim_cmos_clock.h"
#include "sim/sim_dos_clock.h"

namespace chronex::sim {
namespace {

// Control register of a printer port, at its base address + 2: its three
// unused high bits read as ones.
constexpr uint16_t kControlOffset = 2;
// Plays the PC around one State object: serial port, clocks, printer ports, console, stop signal
// and reference clock, with the faults that SimSetup asks for. Virtual time is State::now_us, and
// State::run_line() is what advances it, carrying bytes between the port and the modem in order of
// time as it goes. Clock, printer port and console calls act at the present moment and let no time
// pass. Many calls also leave an event stamped with now_us, so a run can be followed afterwards in
// the order it happened.
constexpr uint8_t kControlUnusedBits = 0xE0;

const char* refused(bool done) { return done ? "" : " refused"; }

}  // namespace

struct SimPc::State {
  // Members are initialised in the order of their declaration, so setup has to stay declared ahead
  // of modem, dos and cmos, which are built from it. The parameter s has been moved from by then.
  explicit State(SimSetup s)
      : setup(std::move(s)), modem(setup), dos(setup.dos_start), cmos(setup.cmos_start) {}

  // The stamp is the time at the call, so an action that lets time pass must be recorded before or
  // after run_line() depending on which end is meant.
  void record(std::string what) { events.push_back(Event{now_us, std::move(what)}); }
  void run_line(int64_t until_us, bool stop_at_byte);
  // The stop signal has come and the client has not taken it yet.
  bool stop_pending() const {
    // A stop_signal of 0 means that no signal is planned.
    return setup.stop_signal != 0 && !stop_taken && now_us >= setup.stop_signal_at_us;
  }
  // A wait until `until_us` ends early when the stop signal comes first.
  int64_t stoppable(int64_t until_us) const {
    if (setup.stop_signal == 0 || stop_taken) return until_us;
    // The outer max keeps a wait from ending in the past. With now at 500 and a wait until 900, a
    // stop at 700 gives 700, and a stop at 300 gives 500, which is no wait.
    return std::max(now_us, std::min(until_us, setup.stop_signal_at_us));
  }
  // Holds the program up when the stall is due: the line runs on without
  // it to the stall's end.
  void sit_out_stall() {
    if (setup.stall_us <= 0 || stall_done || now_us < setup.stall_at_us) return;
    stall_done = true;
    // The end is counted from the planned beginning, not from when the program gets here: a stall
    // of 500 planned at 1000 and met at 1200 lasts until 1500, and met at 1600 it takes no time.
    // Bytes that arrive meanwhile overwrite each other in the holding register.
    run_line(std::max(now_us, setup.stall_at_us + setup.stall_us), false);
  }
  // When the next wait is to be cut for the stall; kNever when none is due.
  int64_t stall_begins_us() const {
    // kNever lets a caller take the minimum with its own end without a special case. A stall
    // already due gives now_us, which cuts the wait at once.
    return setup.stall_us <= 0 || stall_done ? kNever : std::max(now_us, setup.stall_at_us);
  }
  bool transmitter_empty() const {
    return !setup.transmitter_stuck && now_us >= transmitter_free_us;
  }

  SimSetup setup;
  Modem modem;
  SimDosClock dos;
  SimCmosClock cmos;
  int64_t now_us = 0;
  int64_t byte_us = byte_time_us(1200);
  // Bytes from the computer on their way to the modem, with their arrival.
  std::deque<std::pair<int64_t, uint8_t>> to_modem;
  // When the last byte sent has fully left; the next one cannot start before this.
  int64_t transmitter_free_us = 0;
  // The 8250's receive holding register.
  uint8_t received = 0;
  // Set by run_line() when a byte arrives and cleared by serial_receive(); the byte itself stays
  // in received.
  bool received_ready = false;
  int64_t taken_at_us = 0;  // when the byte last taken was taken
  bool stall_done = false;
  std::map<uint16_t, uint8_t> printer_control;  // by control register address
  uint8_t daylight_saving = 0;
  // Index of the next character of setup.console_input to hand out.
  size_t console_read = 0;
  bool stop_taken = false;
  std::string console_output;
  std::string console_errors;
  std::string console_journal;
  // Standard error's lines, built as on the Linux PC.
  Reasons reporter{[this](Severity severity, std::string_view line) {
    // The lambda captures this, so a State must stay at one address for as long as it lives; SimPc
    // holds it through a unique_ptr.
    console_errors += line;
    console_journal += journal_lines(severity, line);
  }};
  std::vector<Event> events;
  std::vector<ClockSample> samples;
};

// Runs the line from now to `until_us`, the events at `until_us` included;
// with `stop_at_byte` it stops at the moment a byte reaches the holding
// register.
void SimPc::State::run_line(int64_t until_us, bool stop_at_byte) {
  for (;;) {
    // The front is the earliest arrival, since serial_send() queues each byte behind the one
    // before it.
    const int64_t next_in = to_modem.empty() ? kNever : to_modem.front().first;
    const int64_t next = std::min(next_in, modem.next_event_us());
    if (next > until_us) break;
    // An event that was already due is handled now; time does not step back to it.
    now_us = std::max(now_us, next);
    modem.advance_to(now_us);
    while (!to_modem.empty() && to_modem.front().first <= now_us) {
      modem.receive(to_modem.front().second, now_us);
      to_modem.pop_front();
    }
    // The second advance lets anything the bytes just delivered make due at this same moment
    // happen before the output is polled.
    modem.advance_to(now_us);
    bool arrived = false;
    while (modem.next_output_us() <= now_us) {
      received = modem.take_output();  // overwrites what nobody took
      received_ready = arrived = true;
    }
    // now_us stays at the arrival, and the rest of the wait is left to the caller.
    if (arrived && stop_at_byte) return;
  }
  // No event is left up to the end, so time jumps there. An end already past leaves now_us as it
  // is.
  now_us = std::max(now_us, until_us);
  modem.advance_to(now_us);
}

SimPc::SimPc(SimSetup setup) : state_(std::make_unique<State>(std::move(setup))) {
  // Keys are control register addresses, not base addresses: a port at 0x378 is stored under
  // 0x37A.
  for (const uint16_t base : state_->setup.printer_ports)
    state_->printer_control[base + kControlOffset] = 0;
  // Handles whatever is due at time 0 before the program makes its first call.
  state_->run_line(0, false);
}

SimPc::~SimPc() = default;

Status SimPc::serial_init_result(int /*port*/) {
  const std::string& fault = state_->setup.serial_fault;
  if (fault.empty()) return ok_status();
  return Failure{fault};
}

uint8_t SimPc::serial_init(int port, uint8_t params) {
  State& s = *state_;
  const int rate = bit_rate(params);
  // Both ends change rate together. Bytes already queued keep the arrival worked out at the old
  // rate.
  s.byte_us = byte_time_us(rate);
  s.modem.set_bit_rate(rate);
  // A serial fault shows here as a status of zero; the rate is set and the event recorded all the
  // same.
  const uint8_t status = s.setup.serial_fault.empty() ? s.modem.status() : 0x00;
  s.record(format("init com%d %02x status %02x", port + 1, params, status));
  return status;
}

void SimPc::serial_send(int /*port*/, uint8_t byte) {
  State& s = *state_;
  s.record(format("send %02x", byte));
  // The event is already recorded, but a stuck transmitter never passes the byte to the modem.
  if (s.setup.transmitter_stuck) return;
  // A byte starts once the previous one has left. With a byte time of 8000, two sends at time 0
  // arrive at 8000 and 16000, and a send at 20000 arrives at 28000.
  const int64_t arrival = std::max(s.now_us, s.transmitter_free_us) + s.byte_us;
  s.transmitter_free_us = arrival;
  s.to_modem.emplace_back(arrival, byte);
}

uint8_t SimPc::serial_receive(int /*port*/) {
  State& s = *state_;
  s.received_ready = false;
  // serial_arrival() builds its times from this moment, so it describes the byte taken last.
  s.taken_at_us = s.now_us;
  s.record(format("recv %02x", s.received));
  return s.received;
}

// Nothing needs preparing, because run_line() fills the holding register whether or not a read was
// announced.
void SimPc::serial_begin_read(int /*port*/) {}

bool SimPc::serial_wait_receive(int /*port*/, SerialStatus* status) {
  State& s = *state_;
  // The end is fixed before any stall, so a stall uses up the period instead of extending it. When
  // a stop is pending the end equals now_us, and the call returns false even if a byte is held.
  const int64_t end_us = s.stoppable(s.now_us + kWaitPeriodUs);
  // The wait has up to three legs: to the beginning of the stall, through the stall, and on to the
  // end. A byte in the register skips the legs that remain, so one already held on entry lets no
  // time pass.
  if (!s.received_ready) s.run_line(std::min(end_us, s.stall_begins_us()), true);
  if (!s.received_ready) s.sit_out_stall();
  if (!s.received_ready) s.run_line(end_us, true);
  // A byte that arrives at the period's very last poll is left for the next
  // call.
  const bool ready = s.received_ready && s.now_us < end_us;
  // Data ready is reported even when the call returns false, as for a byte that came exactly at
  // the end or during a stall that outlasted the period.
  status->line =
      (s.received_ready ? kLineDataReady : 0) | (s.transmitter_empty() ? kLineTransmitterEmpty : 0);
  status->modem = s.modem.status();
  return ready;
}

bool SimPc::serial_wait_transmit(int /*port*/) {
  State& s = *state_;
  if (s.setup.transmitter_stuck) {
    // The full limit passes before the failure is returned. Neither wait in this method goes
    // through stoppable(), so a stop signal does not shorten it.
    s.run_line(s.now_us + kSendLimitUs, false);
    return false;
  }
  // Runs exactly to the moment the last byte has left, or not at all if that is past.
  if (s.transmitter_free_us > s.now_us) s.run_line(s.transmitter_free_us, false);
  return true;
}

std::optional<DosTime> SimPc::dos_get_time() {
  State& s = *state_;
  if (!s.setup.dos_readable) {
    s.record("dos read time refused");
    return std::nullopt;
  }
  const CivilTime now = dos_clock();
  const DosTime time{now.hour, now.minute, now.second,
                     static_cast<int>(now.microsecond / kMicrosPerHundredth)};
  s.record(format("dos read time %02d:%02d:%02d.%02d", time.hour, time.minute, time.second,
                  time.hundredths));
  return time;
}

std::optional<DosDate> SimPc::dos_get_date() {
  State& s = *state_;
  if (!s.setup.dos_readable) {
    s.record("dos read date refused");
    return std::nullopt;
  }
  const CivilTime now = dos_clock();
  s.record(format("dos read date %04d-%02d-%02d", now.year, now.month, now.day));
  return DosDate{now.year, now.month, now.day};
}

bool SimPc::dos_set_time(const DosTime& time) {
  State& s = *state_;
  // The refusal is tested first, so a clock told to refuse is not touched. The event is recorded
  // either way.
  const bool done = !s.setup.dos_refuses_set && s.dos.set_time(time, s.now_us);
  s.record(format("dos time %02d:%02d:%02d.%02d%s", time.hour, time.minute, time.second,
                  time.hundredths, refused(done)));
  return done;
}

bool SimPc::dos_set_date(const DosDate& date) {
  State& s = *state_;
  const bool done = !s.setup.dos_refuses_set && s.dos.set_date(date, s.now_us);
  s.record(format("dos date %04d-%02d-%02d%s", date.year, date.month, date.day, refused(done)));
  return done;
}

bool SimPc::dos_set_clock(const DosDate& date, const DosTime& time, int64_t /*arrived_ns*/) {
  // Both halves are tried even if the first is refused, so the clock can end up half set with a
  // result of false. No virtual time passes between them.
  const bool time_set = dos_set_time(time);
  const bool date_set = dos_set_date(date);
  return time_set && date_set;
}

void SimPc::wait_ticks(int ticks) {
  State& s = *state_;
  // Waits for tick boundaries, not for whole tick lengths: one tick asked for at 50000 us ends at
  // 54946 us, when tick 1 falls.
  s.run_line(s.stoppable(tick_time_us(ticks_at(s.now_us) + ticks)), false);
}

std::optional<RtcTime> SimPc::rtc_read_time() {
  State& s = *state_;
  if (!s.setup.has_cmos || !s.setup.cmos_readable) {
    s.record("cmos read time refused");
    return std::nullopt;
  }
  const RtcTime time = s.cmos.read_time(s.now_us);
  // Printing BCD in hexadecimal shows the decimal digits: 0x23 appears as 23.
  s.record(format("cmos read time %02x %02x %02x", time.hour, time.minute, time.second));
  return time;
}

std::optional<RtcDate> SimPc::rtc_read_date() {
  State& s = *state_;
  if (!s.setup.has_cmos || !s.setup.cmos_readable) {
    s.record("cmos read date refused");
    return std::nullopt;
  }
  const RtcDate date = s.cmos.read_date(s.now_us);
  s.record(
      format("cmos read date %02x %02x %02x %02x", date.century, date.year, date.month, date.day));
  return date;
}

bool SimPc::rtc_set_time(const RtcTime& time, uint8_t daylight_saving) {
  State& s = *state_;
  // Setting needs the clock to be fitted but does not look at cmos_readable, so a clock that
  // refuses reading can still be set.
  const bool done = s.setup.has_cmos && s.cmos.set_time(time, s.now_us);
  if (done) s.daylight_saving = daylight_saving;
  s.record(format("cmos time %02x %02x %02x dl %d%s", time.hour, time.minute, time.second,
                  daylight_saving, refused(done)));
  return done;
}

bool SimPc::rtc_set_date(const RtcDate& date) {
  State& s = *state_;
  const bool done = s.setup.has_cmos && s.cmos.set_date(date, s.now_us);
  s.record(format("cmos date %02x %02x %02x %02x%s", date.century, date.year, date.month, date.day,
                  refused(done)));
  return done;
}

bool SimPc::rtc_set_clock(const RtcDate& date, const RtcTime& time, uint8_t daylight_saving,
                          int64_t /*arrived_ns*/) {
  // As in dos_set_clock(), both halves are tried and each leaves its own event.
  const bool time_set = rtc_set_time(time, daylight_saving);
  const bool date_set = rtc_set_date(date);
  return time_set && date_set;
}

uint8_t SimPc::port_in(uint16_t address) {
  State& s = *state_;
  const auto found = s.printer_control.find(address);
  // Control registers of the fitted ports are the addresses modelled; any other reads as all ones.
  // A register holding 0x04 reads as 0xE4.
  const uint8_t value =
      found == s.printer_control.end() ? 0xFF : kControlUnusedBits | found->second;
  s.record(format("in %x %02x", address, value));
  return value;
}

void SimPc::port_out(uint16_t address, uint8_t value) {
  State& s = *state_;
  const auto found = s.printer_control.find(address);
  // A write to any other address is recorded but changes nothing.
  if (found != s.printer_control.end()) found->second = value;
  s.record(format("out %x %02x", address, value));
}

void SimPc::console_write(std::string_view text) { state_->console_output += text; }

void SimPc::console_report(Severity severity, std::string_view text) {
  // The reporter's callback in State is what adds the resulting lines to console_errors and
  // console_journal.
  state_->reporter.report(text, severity);
}

void SimPc::console_report_line(Severity severity, std::string_view line) {
  state_->reporter.report_line(line, severity);
}

int SimPc::console_read_char() {
  State& s = *state_;
  // A pending stop looks like the end of input but consumes nothing; once take_stop_signal() has
  // taken it, reading goes on at the same character.
  if (s.stop_pending() || s.console_read >= s.setup.console_input.size()) return -1;
  // The cast keeps a byte of 0xFF at 255, apart from the -1 that means no character.
  return static_cast<unsigned char>(s.setup.console_input[s.console_read++]);
}

Status SimPc::serial_lock(int port) {
  State& s = *state_;
  s.record(format("lock com%d%s", port + 1, refused(s.setup.lock_holder.empty())));
  if (s.setup.lock_holder.empty()) return ok_status();
  return Failure{s.setup.lock_holder};
}

void SimPc::serial_release(int port) { state_->record(format("release com%d", port + 1)); }

void SimPc::serial_drop_dtr(int /*port*/) {
  State& s = *state_;
  s.record("dtr off");
  // The modem is brought up to the present before it learns of the drop.
  s.modem.advance_to(s.now_us);
  s.modem.dtr_dropped();
  // Virtual time passes here, so the two events carry the beginning and the end of the drop. Bytes
  // can still reach the holding register meanwhile.
  s.run_line(s.now_us + kDtrDropUs, false);
  s.record("dtr on");
}

void SimPc::prepare_insistent_stop(std::string_view summary) { insistent_summary_ = summary; }

int SimPc::take_stop_signal() {
  State& s = *state_;
  if (!s.stop_pending()) return 0;
  // The signal is handed out once. From here on stoppable() no longer shortens waits.
  s.stop_taken = true;
  s.record(format("stop %d", s.setup.stop_signal));
  return s.setup.stop_signal;
}

// The 8250 keeps one byte: what comes behind it overwrites it, so a byte
// taken is never overtaken. A byte that sat in the register while the
// program was held up shows it by the time it was taken.
SerialArrival SimPc::serial_arrival(int /*port*/) {
  const State& s = *state_;
  // The system clock is the service's start plus its error plus virtual time. Running 250000 us
  // ahead, a byte taken at 1500000 us is stamped 1.75 s after the start, while its steady time is
  // 1.5 s.
  const int64_t system_us =
      to_micros(s.setup.service_utc_start) + s.setup.system_clock_ahead_us + s.taken_at_us;
  return {system_us * kNanosPerMicro, s.taken_at_us * kNanosPerMicro, false};
}

std::string SimPc::refclock_name() { return state_->setup.refclock ? "sim:feed" : ""; }

int64_t SimPc::steady_now_us() { return state_->now_us; }

Status SimPc::environment() {
  const std::string& fault = state_->setup.environment_fault;
  if (fault.empty()) return ok_status();
  return Failure{fault};
}

Status SimPc::refclock_send(const ClockSample& sample) {
  State& s = *state_;
  const CivilTime second = from_micros(sample.utc_second * kMicrosPerSecond);
  // Nanoseconds are truncated to microseconds for the event; the stored sample keeps its full
  // value.
  const CivilTime arrival = from_micros(sample.arrival_ns / kNanosPerMicro);
  const bool done = s.setup.refclock && s.setup.refclock_failure.empty();
  s.record(format("sample %02d:%02d:%02d at %02d:%02d:%02d.%06d%s", second.hour, second.minute,
                  second.second, arrival.hour, arrival.minute, arrival.second, arrival.microsecond,
                  refused(done)));
  if (!done) return Failure{s.setup.refclock_failure};
  // samples holds what was accepted, whereas the events show refused samples too.
  s.samples.push_back(sample);
  return ok_status();
}

int64_t SimPc::utc_now_us() {
  const State& s = *state_;
  // Uses the same sum as serial_arrival(), but for the present moment, so the two differ by the
  // time since the byte was taken.
  return to_micros(s.setup.service_utc_start) + s.setup.system_clock_ahead_us + s.now_us;
}

Finding SimPc::inspect_serial(int port) {
  const std::string& problem = state_->setup.serial_problem;
  return {format("COM%d: the simulated modem's line", port + 1), problem, "", !problem.empty()};
}

Finding SimPc::inspect_clock_setting(bool cmos) {
  const SimSetup& setup = state_->setup;
  Finding finding{cmos ? "the CMOS clock is the simulated one"
                       : "the computer clock is the "
                         "simulated DOS clock",
                  "", ""};
  // These are the setup conditions under which rtc_set_time() and dos_set_time() refuse whatever
  // the value.
  if (cmos ? !setup.has_cmos : setup.dos_refuses_set) finding.problem = "it refuses a setting";
  return finding;
}

Finding SimPc::inspect_printer_ports() {
  std::string ports;
  for (const uint16_t base : state_->setup.printer_ports) {
    ports += format("%s0x%X", ports.empty() ? "" : ", ", base);
  }
  // Having no printer port counts as a problem, unlike a missing feed in inspect_refclock(), which
  // is merely described.
  if (ports.empty()) return {"no printer port", "no printer port is fitted", ""};
  return {"the printer port: at " + ports, "", ""};
}

Finding SimPc::inspect_refclock() {
  const SimSetup& setup = state_->setup;
  if (!setup.refclock) return {"no reference-clock feed", "", ""};
  return {"samples go to sim:feed", setup.refclock_failure, ""};
}

int64_t SimPc::now_us() const { return state_->now_us; }
const std::string& SimPc::console_output() const { return state_->console_output; }
const std::string& SimPc::console_errors() const { return state_->console_errors; }
const std::string& SimPc::console_journal() const { return state_->console_journal; }
std::string SimPc::console_input_left() const {
  // console_read never exceeds the input's length, so substr() cannot throw; once everything is
  // read it returns an empty string.
  return state_->setup.console_input.substr(state_->console_read);
}
CivilTime SimPc::dos_clock() const { return state_->dos.read(state_->now_us); }
CivilTime SimPc::cmos_clock() const { return state_->cmos.read(state_->now_us); }
uint8_t SimPc::cmos_daylight_saving() const { return state_->daylight_saving; }
const std::vector<Event>& SimPc::events() const { return state_->events; }
std::vector<std::string> SimPc::modem_commands() const { return state_->modem.commands(); }
bool SimPc::modem_connected() const { return state_->modem.connected(); }
std::string SimPc::service_received() const { return state_->modem.service().received(); }
const std::vector<ClockSample>& SimPc::samples() const { return state_->samples; }

}  // namespace chronex::sim
