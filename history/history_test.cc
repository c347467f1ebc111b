/*
 * Drives run_history from its arguments to its exit status and the text on both streams, with the
 * input files written into the scratch folder it reads from. The cases go from a missing
 * chronex.dif and the answers that need no file to a whole report, first without chronex.state and
 * then with it, so that the rates can be seen to come from that file.
 */
#include "history/history.h"

#include <gtest/gtest.h>

#include <sstream>

#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

class History : public InScratchFolder {
 protected:
  int run(const std::vector<std::string>& args) {
    // Emptied before each run, so a test that runs several times sees the words of the last one
    // alone.
    out_.str("");
    err_.str("");
    return run_history(args, out_, err_);
  }
  std::ostringstream out_, err_;
};

TEST_F(History, WithoutChronexDifItSaysWhereToRunIt) {
  EXPECT_EQ(run({}), kHistoryUnreadable);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(),
            "chronex-history: cannot read chronex.dif: No such file or directory (run "
            "chronex-history in chronex.dif's folder: /var/lib/chronex for the daily unit)\n");
}

TEST_F(History, WrongArgumentsAndTheFixedAnswers) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* said;  // the start of what is said, on standard output or error
  };
  const Case cases[] = {
      {{"--plot"}, kHistoryUsage, "chronex-history: --plot needs a value\nUsage:"},
      {{"--plot", "drift.pdf"},
       kHistoryUsage,
       "chronex-history: the picture's name must end in .png or .svg: drift.pdf\n"},
      {{"-x"}, kHistoryUsage, "chronex-history: unknown argument -x\nUsage:"},
      {{"--help"}, kHistoryShown, "Usage: chronex-history [--chrony DIR]"},
      {{"--version"}, kHistoryShown, "chronex-history 1.0.0 (built "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), c.status) << c.said;
    const std::string said = c.status == kHistoryShown ? out_.str() : err_.str();
    // rfind from position 0 can match at the start alone, so this asks whether the text begins
    // with the expected words; what follows, such as the rest of the version line, is left open.
    EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
  }
}

TEST_F(History, ReportsTheCallsWithTheirRatesAndSaysWhatItLacks) {
  write_file("chronex.cfg", "T9,5550142\r\n1ehysa\r\nz\r\n0\r\n1");
  write_file("chronex.dif",
             "26-12-18 00:10:05    -3.00d    41.00s\r\n"
             "26-12-18 12:10:05     0.18s     0.00s\r\n"
             "26-12-19 00:10:05     0.17s    -1.00s\r\n"
             "garbage\r\n"
             "26-12-19 12:10:05     0.19s     0.00s\r\n");
  EXPECT_EQ(run({}), kHistoryShown);
  EXPECT_EQ(err_.str(),
            "chronex-history: no chronex.state: without it, no call's rate is known\n"
            "chronex-history: chronex.dif, line 4: not a line of offsets, left out\n");
  EXPECT_NE(out_.str().find("chronex.dif: 4 calls, 0 known to chronex.state; zone UTC, no "
                            "daylight saving\n"),
            std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("computer clock: no rate yet"), std::string::npos);

  // The first call of chronex.dif is absent here, so it keeps its mark a and has no rate.
  write_file("chronex.state",
             "chronex-state 1\n"
             "logged 2026-12-18T12:10:05Z +0.180000 0 computer+cmos\n"
             "logged 2026-12-19T00:10:05Z +0.170000 -1 computer+cmos\n"
             "logged 2026-12-19T12:10:05Z +0.190000 0 computer+cmos\n");
  EXPECT_EQ(run({}), kHistoryShown);
  const std::string report = out_.str();
  EXPECT_NE(report.find("2026-12-18 00:10:05       -3.00d      +41 s           -          -"
                        "         -          -         -  a\n"),
            std::string::npos)
      << report;
  // 0.17 s gained in the 43200 s since the last setting is 3.94 ppm, or 0.340 s a day; the CMOS
  // clock's -1 s over the same time is -23.15 ppm, or -2.000 s a day.
  EXPECT_NE(report.find("2026-12-19 00:10:05      +0.17 s       -1 s 12 h 00 min      +3.94"
                        "    +0.340     -23.15    -2.000\n"),
            std::string::npos)
      << report;
  // The two intervals together: 0.17 s + 0.19 s = 0.36 s in 86400 s, which is 4.17 ppm.
  EXPECT_NE(report.find("computer clock: gains 0.360 s a day (+4.17 ppm), over 2 intervals"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("whether it is changing: three rates are needed to tell"),
            std::string::npos);

  // chrony's folder named, and nothing of chrony's there.
  EXPECT_EQ(run({"--chrony", "no-such-folder"}), kHistoryUnreadable);
  EXPECT_NE(err_.str().find("cannot read no-such-folder/tracking.log: No such file or directory"),
            std::string::npos)
      << err_.str();
}

}  // namespace
}  // namespace chronex
