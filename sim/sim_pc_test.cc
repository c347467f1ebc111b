#include "sim/sim_pc.h"

#include <gtest/gtest.h>

#include <string>

namespace chronex::sim {
namespace {

constexpr int64_t kSecond = 1'000'000;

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

std::vector<std::string> event_texts(const SimPc& pc) {
  std::vector<std::string> texts;
  for (const Event& e : pc.events()) texts.push_back(e.what);
  return texts;
}

TEST(SimPcTest, InitReportsTheModemSignals) {
  SimSetup setup;
  setup.dsr = false;
  SimPc pc(setup);
  EXPECT_EQ(pc.serial_init(kCom2, kSerial300), 0x10);
  EXPECT_EQ(event_texts(pc), std::vector<std::string>{"init com2 43 status 10"});
}

TEST(SimPcTest, DialsAndHearsTheService) {
  SimPc pc(SimSetup{});
  pc.serial_init(kCom1, kSerial1200);
  send(pc, "ATZ\r");
  // The echo arrived while the client was sending: only its last byte is
  // still in the holding register when the read starts.
  EXPECT_EQ(read_to(pc, 'K', 3),
            "T"
            "Z\r\r\nOK");
  send(pc, "ATDT9,5550142\r");
  const std::string answer = read_to(pc, 'T', 40);
  EXPECT_EQ(answer.substr(answer.size() - 9), "\r\nCONNECT");
  const std::string lines = read_to(pc, '*', 6);
  EXPECT_NE(lines.find("Simulated time service"), std::string::npos);
  EXPECT_EQ(lines.substr(lines.size() - 26), "26-12-15 17:03:07 00 UTC *");
  EXPECT_EQ(pc.now_us() % kSecond, 0);
  EXPECT_EQ(pc.modem_commands(), (std::vector<std::string>{"ATZ", "ATDT9,5550142"}));
}

TEST(SimPcTest, HoldingRegisterKeepsOnlyTheLastByte) {
  SimPc pc(SimSetup{});
  pc.serial_init(kCom1, kSerial1200);
  send(pc, "ATZ\r");
  pc.wait_ticks(36);  // "ATZ\r\r\nOK\r\n" has come back meanwhile
  SerialStatus status;
  ASSERT_TRUE(pc.serial_wait_receive(kCom1, &status));
  EXPECT_EQ(status.line & kLineDataReady, kLineDataReady);
  EXPECT_EQ(pc.serial_receive(kCom1), '\n');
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
  pc.serial_init(kCom1, kSerial1200);
  EXPECT_EQ(read_to(pc, '*', 1), "*");  // the three text lines, then
  EXPECT_EQ(read_to(pc, '*', 1), "*");
  EXPECT_EQ(read_to(pc, '*', 1), "*");
  EXPECT_EQ(read_to(pc, '*', 2), "*");  // the first time code at 1 s
  ASSERT_EQ(pc.now_us(), kSecond);

  SerialStatus status;
  EXPECT_FALSE(pc.serial_wait_receive(kCom1, &status));
  EXPECT_EQ(pc.now_us(), 2 * kSecond);
  EXPECT_EQ(status.line & kLineDataReady, kLineDataReady);
  EXPECT_EQ(status.modem, 0xB0);
  EXPECT_TRUE(pc.serial_wait_receive(kCom1, &status));
  EXPECT_EQ(pc.now_us(), 2 * kSecond);
  EXPECT_EQ(pc.serial_receive(kCom1), '*');
}

TEST(SimPcTest, TransmitterBusyForOneByteTime) {
  SimPc pc(SimSetup{});
  pc.serial_init(kCom1, kSerial300);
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
  pc.serial_init(kCom1, kSerial1200);
  EXPECT_FALSE(pc.serial_wait_transmit(kCom1));
  EXPECT_EQ(pc.now_us(), 1'250'000);
}

TEST(SimPcTest, ReturnedOnTimeCharacterTurnsStarsIntoHashes) {
  SimSetup setup;
  setup.on_line_at_start = true;
  SimPc pc(setup);
  pc.serial_init(kCom1, kSerial1200);
  const std::string first = read_to(pc, '*', 3);
  EXPECT_EQ(first.substr(first.size() - 28), "\r\n26-12-15 17:02:59 00 UTC *");
  send(pc, "*");
  EXPECT_EQ(read_to(pc, '#', 2), "\r\n26-12-15 17:03:00 00 UTC #");
  EXPECT_EQ(pc.service_received(), "*");
}

TEST(SimPcTest, DosClockAdvancesInTicks) {
  SimPc pc(SimSetup{});
  pc.wait_ticks(18);
  EXPECT_EQ(pc.now_us(), 989011);  // the 18th tick, at 18 / 18.2 s
  DosTime time = pc.dos_get_time();
  EXPECT_EQ(time.hundredths, 98);
  EXPECT_EQ(time.second, 0);
  EXPECT_TRUE(pc.dos_set_time(DosTime{23, 59, 59, 90}));
  pc.wait_ticks(2);  // 0.1099 s later
  time = pc.dos_get_time();
  const DosDate date = pc.dos_get_date();
  EXPECT_EQ(time.hour, 0);
  EXPECT_EQ(time.hundredths, 0);
  EXPECT_EQ(date.day, 16);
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
  for (const DateCase& c : {DateCase{{1988, 2, 29}, true}, DateCase{{1989, 2, 29}, false},
                            DateCase{{2000, 2, 29}, true}, DateCase{{1979, 12, 31}, false},
                            DateCase{{2100, 1, 1}, false}, DateCase{{1988, 13, 1}, false},
                            DateCase{{1988, 4, 31}, false}, DateCase{{1988, 1, 0}, false}}) {
    SimPc pc(SimSetup{});
    EXPECT_EQ(pc.dos_set_date(c.date), c.ok) << c.date.year << "-" << c.date.month;
    EXPECT_EQ(pc.dos_clock().year, c.ok ? c.date.year : 2026);
  }
}

TEST(SimPcTest, CmosClockInBcd) {
  SimPc pc(SimSetup{});
  EXPECT_TRUE(pc.rtc_set_time(RtcTime{0x22, 0x10, 0x20}, 1));
  EXPECT_TRUE(pc.rtc_set_date(RtcDate{0x19, 0x88, 0x02, 0x29}));
  pc.wait_ticks(19);  // a little over a second
  RtcTime time;
  RtcDate date;
  ASSERT_TRUE(pc.rtc_read_time(&time));
  ASSERT_TRUE(pc.rtc_read_date(&date));
  EXPECT_EQ(time.hour, 0x22);
  EXPECT_EQ(time.second, 0x21);
  EXPECT_EQ(date.century, 0x19);
  EXPECT_EQ(date.day, 0x29);
  EXPECT_EQ(pc.cmos_daylight_saving(), 1);
  EXPECT_EQ(event_texts(pc),
            (std::vector<std::string>{"cmos time 22 10 20 dl 1", "cmos date 19 88 02 29",
                                      "cmos read time 22 10 21", "cmos read date 19 88 02 29"}));
}

}  // namespace
}  // namespace chronex::sim
