// The simulated PC as the client sees it: the serial port's holding register
// and wait periods, the transmitter, the DOS and CMOS clocks, the printer
// ports, the console and the record of events.
#include "sim/sim_pc.h"

#include <gtest/gtest.h>

#include <string>

#include "common/time_units.h"

namespace chronex::sim {
namespace {

// The virtual clock moves only in the waits, so the call returns with the last byte handed over
// but still on its way out. A failed ASSERT leaves only this helper; the calling test goes on.
void send(SimPc& pc, const std::string& text) {
  for (const char c : text) {
    ASSERT_TRUE(pc.serial_wait_transmit(kCom1));
    pc.serial_send(kCom1, static_cast<uint8_t>(c));
  }
}

// Reads the line up to `end` for at most `periods` wait periods, the way the
// client does; "" when the periods ran out.
std::string read_to(SimPc& pc, char end, int periods) {
  std::string got;
  SerialStatus status;
  // Only waits that bring no byte count against `periods`; a steady stream of bytes is read for as
  // long as it lasts. Text gathered before the periods run out is dropped, so a caller sees either
  // the whole text with `end` or "".
  for (int used = 0; used < periods;) {
    if (!pc.serial_wait_receive(kCom1, &status)) {
      ++used;
      continue;
    }
    got += static_cast<char>(pc.serial_receive(kCom1));
    if (got.back() == end) return got;
  }
  return "";
}

// Leaves out the virtual times, for tests that check what was done and in which order.
std::vector<std::string> event_texts(const SimPc& pc) {
  std::vector<std::string> texts;
  for (const Event& e : pc.events()) texts.push_back(e.what);
  return texts;
}

TEST(SimPcTest, InitReportsTheModemSignals) {
  SimSetup setup;
  setup.dsr = false;
  SimPc pc(setup);
  // With DSR off only the CTS bit, 0x10, remains; with both lines up the status is 0x30.
  EXPECT_EQ(pc.serial_init(kCom2, kSerial300), 0x10);
  EXPECT_EQ(event_texts(pc), std::vector<std::string>{"init com2 43 status 10"});
}

TEST(SimPcTest, DialsAndHearsTheService) {
  SimPc pc(SimSetup{});
  ASSERT_NE(pc.serial_init(kCom1, kSerial1200), 0x00);
  // At 8333 us a byte, the echo of "A" arrives at 16666 us and that of "T" at 24999 us, just as
  // the last wait ends. "T" has then replaced "A" in the holding register.
  send(pc, "ATZ\r");
  // The echo arrived while the client was sending: only its last byte is
  // still in the holding register when the read starts.
  EXPECT_EQ(read_to(pc, 'K', 3),
            "T"
            "Z\r\r\nOK");
  send(pc, "ATDT9,5550142\r");
  // Stopping at "T" works because the echoed "T"s of "ATDT" are overwritten while the rest of the
  // number is still being sent. The first one read is therefore the end of "CONNECT".
  const std::string answer = read_to(pc, 'T', 40);
  EXPECT_EQ(answer.substr(answer.size() - 9), "\r\nCONNECT");
  const std::string lines = read_to(pc, '*', 6);
  EXPECT_NE(lines.find("Simulated time service"), std::string::npos);
  // The time code is 26 characters long, from the year to the on-time mark. It names the tenth
  // second after the service's start at 17:02:57.
  EXPECT_EQ(lines.substr(lines.size() - 26), "26-12-15 17:03:07 00 UTC *");
  // The mark arrives exactly on a second because the default setup has no line delay and no
  // jitter.
  EXPECT_EQ(pc.now_us() % kMicrosPerSecond, 0);
  EXPECT_EQ(pc.modem_commands(), (std::vector<std::string>{"ATZ", "ATDT9,5550142"}));
}

TEST(SimPcTest, HoldingRegisterKeepsOnlyTheLastByte) {
  SimPc pc(SimSetup{});
  ASSERT_NE(pc.serial_init(kCom1, kSerial1200), 0x00);
  send(pc, "ATZ\r");
  pc.wait_ticks(36);  // "ATZ\r\r\nOK\r\n" has come back meanwhile
  SerialStatus status;
  ASSERT_TRUE(pc.serial_wait_receive(kCom1, &status));
  EXPECT_EQ(status.line & kLineDataReady, kLineDataReady);
  EXPECT_EQ(pc.serial_receive(kCom1), '\n');
  // Taking the one byte emptied the register. The earlier bytes were overwritten, not queued, so
  // this wait runs out with data ready clear.
  EXPECT_FALSE(pc.serial_wait_receive(kCom1, &status));
  EXPECT_EQ(status.line & kLineDataReady, 0);
}

TEST(SimPcTest, WaitPeriodEndingAtAByteLeavesItForTheNextCall) {
  // Every line of the service is just its on-time character, which arrives
  // on the whole second.
  SimSetup setup;
  setup.on_line_at_start = true;
  setup.rewrite_line = [](int, std::string) { return std::string("*"); };
  SimPc pc(setup);
  ASSERT_NE(pc.serial_init(kCom1, kSerial1200), 0x00);
  EXPECT_EQ(read_to(pc, '*', 1), "*");  // the three text lines, then
  EXPECT_EQ(read_to(pc, '*', 1), "*");
  EXPECT_EQ(read_to(pc, '*', 1), "*");
  EXPECT_EQ(read_to(pc, '*', 2), "*");  // the first time code at 1 s
  ASSERT_EQ(pc.now_us(), kMicrosPerSecond);

  SerialStatus status;
  // The wait starts at 1 s and its one-second period ends at 2 s, the very moment the next "*"
  // arrives. The call reports a timeout, yet its status already shows data ready; the next call
  // then succeeds without moving the clock.
  EXPECT_FALSE(pc.serial_wait_receive(kCom1, &status));
  EXPECT_EQ(pc.now_us(), 2 * kMicrosPerSecond);
  EXPECT_EQ(status.line & kLineDataReady, kLineDataReady);
  // Carrier detect (0x80), DSR (0x20) and CTS (0x10): the 0x30 of an idle modem plus the carrier.
  EXPECT_EQ(status.modem, 0xB0);
  EXPECT_TRUE(pc.serial_wait_receive(kCom1, &status));
  EXPECT_EQ(pc.now_us(), 2 * kMicrosPerSecond);
  EXPECT_EQ(pc.serial_receive(kCom1), '*');
}

TEST(SimPcTest, TransmitterBusyForOneByteTime) {
  SimPc pc(SimSetup{});
  ASSERT_NE(pc.serial_init(kCom1, kSerial300), 0x00);
  // An idle transmitter is ready at once, so the first wait costs no virtual time. After a send,
  // the next wait lasts one byte: 10 bits at 300 bit/s, 33333 us with the fraction cut off.
  ASSERT_TRUE(pc.serial_wait_transmit(kCom1));
  EXPECT_EQ(pc.now_us(), 0);
  pc.serial_send(kCom1, 'A');
  ASSERT_TRUE(pc.serial_wait_transmit(kCom1));
  EXPECT_EQ(pc.now_us(), 33333);
}

TEST(SimPcTest, StuckTransmitterRunsIntoTheSendLimit) {
  SimSetup setup;
  setup.transmitter_stuck = true;
  SimPc pc(setup);
  ASSERT_NE(pc.serial_init(kCom1, kSerial1200), 0x00);
  // The wait gives up after 1.25 s instead of hanging. The receive wait that follows also fails,
  // but still fills in the status, where the transmitter-empty bit stays clear.
  EXPECT_FALSE(pc.serial_wait_transmit(kCom1));
  EXPECT_EQ(pc.now_us(), 1'250'000);
  SerialStatus status;
  EXPECT_FALSE(pc.serial_wait_receive(kCom1, &status));
  EXPECT_EQ(status.line & kLineTransmitterEmpty, 0);
}

TEST(SimPcTest, ReturnedOnTimeCharacterTurnsStarsIntoHashes) {
  SimSetup setup;
  setup.on_line_at_start = true;
  SimPc pc(setup);
  ASSERT_NE(pc.serial_init(kCom1, kSerial1200), 0x00);
  const std::string first = read_to(pc, '*', 3);
  // 28 characters are the line break and the 26 of the time code; the text lines before it are cut
  // off.
  EXPECT_EQ(first.substr(first.size() - 28), "\r\n26-12-15 17:02:59 00 UTC *");
  // One returned mark is enough because service_round_trips is 1 by default. The next read stops
  // only at "#", so another line ending in "*" would be included in the result and fail the
  // comparison.
  send(pc, "*");
  EXPECT_EQ(read_to(pc, '#', 2), "\r\n26-12-15 17:03:00 00 UTC #");
  EXPECT_EQ(pc.service_received(), "*");
}

TEST(SimPcTest, DosClockAdvancesInTicks) {
  SimPc pc(SimSetup{});
  pc.wait_ticks(18);
  EXPECT_EQ(pc.now_us(), 989011);  // the 18th tick, at 18 / 18.2 s
  std::optional<DosTime> time = pc.dos_get_time();
  ASSERT_TRUE(time);
  // 0.989011 s after 10:03:00 shows as 98 hundredths: the fraction is cut, not rounded up to 99.
  EXPECT_EQ(time->hundredths, 98);
  EXPECT_EQ(time->second, 0);
  // 59.90 s plus two ticks is 60.0099 s, so the clock passes midnight: hour 0, hundredths 0, and
  // the date moves from the 15th to the 16th.
  EXPECT_TRUE(pc.dos_set_time(DosTime{23, 59, 59, 90}));
  pc.wait_ticks(2);  // 0.1099 s later
  time = pc.dos_get_time();
  ASSERT_TRUE(time);
  const std::optional<DosDate> date = pc.dos_get_date();
  ASSERT_TRUE(date);
  EXPECT_EQ(time->hour, 0);
  EXPECT_EQ(time->hundredths, 0);
  EXPECT_EQ(date->day, 16);
}

TEST(SimPcTest, DosRefusesWhatDosRefuses) {
  struct Case {
    DosTime time;
    bool ok;
  };
  for (const Case& c :
       {Case{{23, 59, 59, 99}, true}, Case{{24, 0, 0, 0}, false}, Case{{0, 60, 0, 0}, false},
        Case{{0, 0, 60, 0}, false}, Case{{0, 0, 0, 100}, false}}) {
    SimPc pc(SimSetup{});
    EXPECT_EQ(pc.dos_set_time(c.time), c.ok) << c.time.hour << ":" << c.time.minute;
  }
  struct DateCase {
    DosDate date;
    bool ok;
  };
  // The dates lie on both sides of the limits: years before 1980 and after 2099 are refused, and
  // 29 February is accepted in 1988 and 2000 but not in 1989.
  for (const DateCase& c : {DateCase{{1988, 2, 29}, true}, DateCase{{1989, 2, 29}, false},
                            DateCase{{2000, 2, 29}, true}, DateCase{{1979, 12, 31}, false},
                            DateCase{{2100, 1, 1}, false}, DateCase{{1988, 13, 1}, false},
                            DateCase{{1988, 4, 31}, false}, DateCase{{1988, 1, 0}, false}}) {
    SimPc pc(SimSetup{});
    EXPECT_EQ(pc.dos_set_date(c.date), c.ok) << c.date.year << "-" << c.date.month;
    // A refused date must leave the clock at its starting year, 2026.
    EXPECT_EQ(pc.dos_clock().year, c.ok ? c.date.year : 2026);
  }
}

TEST(SimPcTest, CmosClockInBcd) {
  SimPc pc(SimSetup{});
  // Each byte holds two decimal digits, so 0x22 means 22 hours. Nineteen ticks are about 1.04 s,
  // which takes the seconds from 0x20 to 0x21.
  EXPECT_TRUE(pc.rtc_set_time(RtcTime{0x22, 0x10, 0x20}, 1));
  EXPECT_TRUE(pc.rtc_set_date(RtcDate{0x19, 0x88, 0x02, 0x29}));
  pc.wait_ticks(19);  // a little over a second
  const std::optional<RtcTime> time = pc.rtc_read_time();
  ASSERT_TRUE(time);
  const std::optional<RtcDate> date = pc.rtc_read_date();
  ASSERT_TRUE(date);
  EXPECT_EQ(time->hour, 0x22);
  EXPECT_EQ(time->second, 0x21);
  EXPECT_EQ(date->century, 0x19);
  EXPECT_EQ(date->day, 0x29);
  EXPECT_EQ(pc.cmos_daylight_saving(), 1);
  EXPECT_EQ(event_texts(pc),
            (std::vector<std::string>{"cmos time 22 10 20 dl 1", "cmos date 19 88 02 29",
                                      "cmos read time 22 10 21", "cmos read date 19 88 02 29"}));
}

TEST(SimPcTest, CmosRefusals) {
  struct Case {
    const char* name;
    bool has_cmos, readable;
    RtcTime time;
    RtcDate date;
    bool read_ok, time_ok, date_ok;
  };
  // A row's name gives only one of its faults. "not bcd" has a bad hour and a bad year, "minute
  // 60" is paired with 29 February 1989, and "century 21" with second 60. Time and date are judged
  // separately, so one may be accepted while the other is refused.
  const Case cases[] = {
      {"valid", true, true, {0x23, 0x59, 0x59}, {0x20, 0x00, 0x02, 0x29}, true, true, true},
      {"no clock", false, true, {0x12, 0, 0}, {0x19, 0x88, 1, 1}, false, false, false},
      {"unreadable", true, false, {0x12, 0, 0}, {0x19, 0x88, 1, 1}, false, true, true},
      {"hour 24", true, true, {0x24, 0, 0}, {0x19, 0x88, 1, 1}, true, false, true},
      {"not bcd", true, true, {0x1A, 0, 0}, {0x19, 0x8A, 1, 1}, true, false, false},
      {"minute 60", true, true, {0, 0x60, 0}, {0x19, 0x89, 0x02, 0x29}, true, false, false},
      {"century 21", true, true, {0, 0, 0x60}, {0x21, 0x00, 1, 1}, true, false, false},
      {"month 13", true, true, {0, 0, 0}, {0x19, 0x88, 0x13, 1}, true, true, false},
      {"day 0", true, true, {0, 0, 0}, {0x19, 0x88, 0x12, 0}, true, true, false},
  };
  for (const Case& c : cases) {
    SimSetup setup;
    setup.has_cmos = c.has_cmos;
    setup.cmos_readable = c.readable;
    SimPc pc(setup);
    RtcTime time;
    EXPECT_EQ(pc.rtc_read_time().has_value(), c.read_ok) << c.name;
    EXPECT_EQ(pc.rtc_set_time(c.time, 0), c.time_ok) << c.name;
    EXPECT_EQ(pc.rtc_set_date(c.date), c.date_ok) << c.name;
    // Turns the BCD hour into a number, 0x23 giving 2 * 10 + 3 = 23; after a refusal the starting
    // hour, 10, must still stand. The clock is looked at directly, so this also holds for the row
    // whose reads fail.
    EXPECT_EQ(pc.cmos_clock().hour, c.time_ok ? (c.time.hour >> 4) * 10 + (c.time.hour & 15) : 10)
        << c.name;
    // The dates accepted in the table fall in 1988 or 2000 only, so century 0x20 adds 12 to 1988.
    // A new row with another valid year needs a different formula.
    EXPECT_EQ(pc.cmos_clock().year, c.date_ok ? 1988 + (c.date.century == 0x20 ? 12 : 0) : 2026)
        << c.name;
  }
}

TEST(SimPcTest, RefusalsAreMarkedInTheEvents) {
  SimSetup setup;
  setup.dos_refuses_set = true;
  setup.has_cmos = false;
  SimPc pc(setup);
  EXPECT_FALSE(pc.dos_set_time(DosTime{22, 10, 20, 10}));
  EXPECT_FALSE(pc.dos_set_date(DosDate{1988, 2, 29}));
  RtcDate date;
  EXPECT_FALSE(pc.rtc_read_date());
  EXPECT_EQ(pc.dos_clock().hour, 10);
  // A refused setting is still recorded with the values the client tried to set, while the clock
  // itself keeps its hour.
  EXPECT_EQ(event_texts(pc),
            (std::vector<std::string>{"dos time 22:10:20.10 refused", "dos date 1988-02-29 refused",
                                      "cmos read date refused"}));
}

TEST(SimPcTest, PrinterPortsAnswerAtTheirControlRegisters) {
  struct Case {
    std::vector<uint16_t> ports;
    uint8_t at_37a, at_3be;
  };
  const Case cases[] = {
      {{}, 0xFF, 0xFF},
      {{0x378}, 0xE1, 0xFF},
      {{0x3BC}, 0xFF, 0xE1},
      {{0x378, 0x3BC}, 0xE1, 0xE1},
  };
  for (const Case& c : cases) {
    SimSetup setup;
    setup.printer_ports = c.ports;
    SimPc pc(setup);
    // The control register is the base address plus 2: 0x37A for 0x378 and 0x3BE for 0x3BC. A
    // fitted port returns the written bits with the top three set, 0x01 as 0xE1; an address where
    // nothing answers reads 0xFF.
    pc.port_out(0x37A, 0x01);
    pc.port_out(0x3BE, 0x01);
    EXPECT_EQ(pc.port_in(0x37A), c.at_37a);
    EXPECT_EQ(pc.port_in(0x3BE), c.at_3be);
    EXPECT_EQ(pc.port_in(0x378), 0xFF);
  }
  SimSetup setup;
  setup.printer_ports = {0x378};
  SimPc pc(setup);
  EXPECT_EQ(pc.port_in(0x37A), 0xE0);
  pc.port_out(0x37A, 0x01);
  pc.port_out(0x37A, 0x00);
  EXPECT_EQ(pc.port_in(0x37A), 0xE0);
  EXPECT_EQ(event_texts(pc),
            (std::vector<std::string>{"in 37a e0", "out 37a 01", "out 37a 00", "in 37a e0"}));
}

TEST(SimPcTest, ConsoleReadsItsInputThenEnds) {
  SimSetup setup;
  // The byte 0xFF must come back as 255, distinct from the -1 that marks the end of input.
  setup.console_input = "y\n\xff";
  SimPc pc(setup);
  EXPECT_EQ(pc.console_read_char(), 'y');
  EXPECT_EQ(pc.console_read_char(), '\n');
  EXPECT_EQ(pc.console_read_char(), 0xFF);
  EXPECT_EQ(pc.console_read_char(), -1);
  pc.console_write("a\n");
  // A report line goes to standard error as it is, while console_report adds the "chronex: "
  // prefix and the newline. The journal drops the carriage return and puts the priority in front.
  // The same report given twice in a row appears once.
  pc.console_report_line(Severity::kError, "b\r\n");
  pc.console_report(Severity::kInfo, "c");
  pc.console_report(Severity::kInfo, "c");
  EXPECT_EQ(pc.console_output(), "a\n");
  EXPECT_EQ(pc.console_errors(), "b\r\nchronex: c\n");
  EXPECT_EQ(pc.console_journal(), "<3>b\n<6>chronex: c\n");
}

TEST(SimPcTest, LostCarrierShowsNoSignalWithTheBytesThatFollow) {
  SimSetup setup;
  setup.on_line_at_start = true;
  // Four lines are the three text lines and the first time code, so the carrier goes right after
  // the first "*".
  setup.carrier_lost_after_lines = 4;
  SimPc pc(setup);
  ASSERT_NE(pc.serial_init(kCom1, kSerial1200), 0x00);
  EXPECT_NE(read_to(pc, '*', 3), "");
  SerialStatus status;
  ASSERT_TRUE(pc.serial_wait_receive(kCom1, &status));
  EXPECT_EQ(status.modem, 0x00);
  EXPECT_EQ(pc.serial_receive(kCom1), '\r');
  // The "\r" was taken above, and reading stops at the first "R" of "NO CARRIER".
  EXPECT_EQ(read_to(pc, 'R', 1), "\nNO CAR");
}

TEST(SimPcTest, RecordsTheLineTrafficInTime) {
  SimPc pc(SimSetup{});
  ASSERT_NE(pc.serial_init(kCom1, kSerial1200), 0x00);
  send(pc, "AT\r");
  // Only the record matters here, so the text read is ignored.
  read_to(pc, 'K', 1);
  std::vector<std::string> got;
  for (const Event& e : pc.events()) got.push_back(std::to_string(e.at_us) + " " + e.what);
  // Each byte takes 8333 us. "A" needs one byte time to go out and one to come back, so it is
  // received at 16666 us, after the "\r" sent at that same moment. The reads then keep pace with
  // the line, and no byte is lost.
  EXPECT_EQ(got, (std::vector<std::string>{"0 init com1 83 status 30", "0 send 41", "8333 send 54",
                                           "16666 send 0d", "16666 recv 41", "24999 recv 54",
                                           "33332 recv 0d", "41665 recv 0d", "49998 recv 0a",
                                           "58331 recv 4f", "66664 recv 4b"}));
}

}  // namespace
}  // namespace chronex::sim
