#include "client/difference_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/clock_test_pc.h"

namespace chronex {
namespace {

// The service's time in these tests: 88-02-26 14:05:07, sent with no zone and
// no daylight saving so that it is also the local time.
constexpr const char* kLine = "\r\n88-02-26 14:05:07 00*";

// Each test runs in a fresh directory of its own, with chronex.dif opened for
// appending there as the configuration reader opens it.
class LogDifference : public testing::Test {
 protected:
  LogDifference() : client(pc) {
    if (mkdtemp(dir_) == nullptr || chdir(dir_) != 0) std::abort();
    client.config.utcdif = 0;
    client.config.dsflag = 0;
    client.config.atflag = 0;
    client.config.wrtfile = 1;
    pc.dos_date = {1988, 2, 26};
    pc.dos_time = {14, 5, 7, 0};
    pc.rtc_date = {0x19, 0x88, 0x02, 0x26};
    pc.rtc_time = {0x14, 0x05, 0x07};
  }

  ~LogDifference() override {
    std::remove("chronex.dif");
    rmdir(dir_);
  }

  // Logs one line and returns the whole file.
  std::string log(const char* line) {
    client.config.diffile = std::fopen("chronex.dif", "a");
    if (client.config.diffile == nullptr) return "(cannot open chronex.dif)";
    log_difference(client, line);
    std::fclose(client.config.diffile);
    client.config.diffile = nullptr;
    std::ifstream in("chronex.dif", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  char dir_[24] = "/tmp/chronex-log-XXXXXX";
  ClockTestPc pc;
  Client client;
};

TEST_F(LogDifference, WritesTheTimeStampAndBothOffsetsInFixedColumns) {
  const struct {
    int atflag;
    DosDate dos_date;
    DosTime dos_time;
    RtcDate rtc_date;
    RtcTime rtc_time;
    const char* file;
  } cases[] = {
      {0, {1988, 2, 26}, {14, 5, 9, 37}, {}, {}, "88-02-26 14:05:07     2.37s     0.00\r\n"},
      {0, {1988, 2, 27}, {14, 5, 7, 0}, {}, {}, "88-02-26 14:05:07    24.00h     0.00\r\n"},
      {1,
       {1988, 2, 26},
       {14, 5, 6, 63},
       {0x19, 0x88, 0x02, 0x26},
       {0x13, 0x50, 0x07},
       "88-02-26 14:05:07    -0.37s   -15.00m\r\n"},
      {1,
       {1988, 2, 29},
       {14, 5, 7, 0},
       {0x19, 0x88, 0x02, 0x26},
       {0x19, 0x05, 0x07},
       "88-02-26 14:05:07     3.00d     5.00h\r\n"},
      {1,
       {1988, 2, 26},
       {14, 5, 7, 0},
       {0x19, 0x88, 0x02, 0x26},
       {0x14, 0x05, 0x07},
       "88-02-26 14:05:07     0.00s     0.00s\r\n"},
      // A clock years off widens its field.
      {1,
       {1950, 2, 26},
       {14, 5, 7, 0},
       {0x19, 0x88, 0x02, 0x26},
       {0x14, 0x05, 0x07},
       "88-02-26 14:05:07 -13879.00d     0.00s\r\n"},
  };
  for (const auto& c : cases) {
    std::remove("chronex.dif");
    client.config.atflag = static_cast<int16_t>(c.atflag);
    pc.dos_date = c.dos_date;
    pc.dos_time = c.dos_time;
    pc.rtc_date = c.rtc_date;
    pc.rtc_time = c.rtc_time;
    EXPECT_EQ(log(kLine), c.file);
  }
}

TEST_F(LogDifference, ReadsTheClocksInOrderAndNotTheCmosClockWithoutOne) {
  client.config.atflag = 1;
  log(kLine);
  EXPECT_EQ(pc.calls, (std::vector<std::string>{"dos read time", "dos read date", "rtc read time",
                                                "rtc read date"}));
  pc.calls.clear();
  client.config.atflag = 0;
  log(kLine);
  EXPECT_EQ(pc.calls, (std::vector<std::string>{"dos read time", "dos read date"}));
}

TEST_F(LogDifference, AnUnreadableCmosClockLogsLikeNone) {
  client.config.atflag = 1;
  pc.rtc_readable = false;
  EXPECT_EQ(log(kLine), "88-02-26 14:05:07     0.00s     0.00\r\n");
}

TEST_F(LogDifference, StampsTheServicesLocalTimeWithATwoDigitYear) {
  client.config.utcdif = -7;
  client.config.dsflag = 1;
  pc.dos_date = {2026, 7, 5};
  pc.dos_time = {6, 0, 0, 0};
  // 12:00 UTC is 05:00 standard time, 06:00 with the daylight-saving hour.
  EXPECT_EQ(log("\r\n26-07-05 12:00:00 20*"), "26-07-05 06:00:00     0.00s     0.00\r\n");
}

TEST_F(LogDifference, AppendsToTheLinesThatAreThere) {
  {
    std::ofstream earlier("chronex.dif", std::ios::binary);
    earlier << "88-02-25 14:05:07     1.00s     0.00\r\n";
  }
  EXPECT_EQ(log(kLine),
            "88-02-25 14:05:07     1.00s     0.00\r\n"
            "88-02-26 14:05:07     0.00s     0.00\r\n");
}

TEST_F(LogDifference, WritesNothingForALineWithoutATimeCode) {
  EXPECT_EQ(log("\r\n 14:05:07 UTC*"), "");
  EXPECT_EQ(pc.console, "");
}

}  // namespace
}  // namespace chronex
