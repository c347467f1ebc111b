/*
 * Tests the state file's text first and the file itself after. One sample state and the text it
 * must give are compared in both directions, damaged or unusual lines are fed to the parser one at
 * a time, and the limits on history and summaries are checked by writing a text and reading it
 * back. The StateFile tests then work with real files, a link and a FIFO by relative names, so
 * they need the scratch folder to be the current one and empty at the start.
 */
#include "common/site_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

// 2026-12-19T01:00:30Z
constexpr int64_t kStart = 1797642030;

// Must match sample_state byte for byte, as the tests compare the two in both directions. The
// computer's offset has all six decimals while the CMOS one is trimmed to "+41".
const char kText[] =
    "chronex-state 1\n"
    "last-call 2026-12-19T01:00:30Z 2026-12-19T01:01:05Z 0\n"
    "last-summary call of 35 s: 15 lines, clocks set, log written\n"
    "logged 2026-12-18T01:00:45Z -267.300000 +41 computer+cmos\n"
    "logged 2026-12-19T01:00:45Z +0.012345 - computer\n";

SiteState sample_state() {
  SiteState state;
  state.last_call =
      LastCall{kStart, kStart + 35, 0, "call of 35 s: 15 lines, clocks set, log written"};
  state.logged.push_back(
      {kStart - 86400 + 15, -267'300'000, 41'000'000, ClocksSet::kComputerAndCmos});
  state.logged.push_back({kStart + 15, 12'345, std::nullopt, ClocksSet::kComputer});
  return state;
}

TEST(SiteState, TextIsTheDocumentedFormat) {
  EXPECT_EQ(utc_text(kStart), "2026-12-19T01:00:30Z");
  EXPECT_EQ(state_text(sample_state()), kText);
}

TEST(SiteState, ReadsWhatItWrites) {
  const StateReading reading = parse_state(kText);
  ASSERT_EQ(reading.kind, StateReading::Kind::kRead);
  EXPECT_EQ(reading.lines_skipped, 0);
  const SiteState expected = sample_state();
  ASSERT_TRUE(reading.state.last_call);
  EXPECT_EQ(reading.state.last_call->start_utc_s, expected.last_call->start_utc_s);
  EXPECT_EQ(reading.state.last_call->end_utc_s, expected.last_call->end_utc_s);
  EXPECT_EQ(reading.state.last_call->status, 0);
  EXPECT_EQ(reading.state.last_call->summary, expected.last_call->summary);
  EXPECT_EQ(reading.state.logged, expected.logged);
  EXPECT_EQ(state_text(reading.state), kText);
}

// Offsets as a file may hold them: CMOS with any number of decimals, signs
// given or not; and the lines that are passed over, each counted, without
// costing the others.
TEST(SiteState, LoggedLines) {
  struct Case {
    const char* line;
    bool read;
    int64_t computer_us;
    std::optional<int64_t> cmos_us;
  };
  // "-1.0000004" loses its seventh decimal and "+0.0000005" rounds up to 1 microsecond. Of the
  // refused lines, 30 February would be carried into March, eleven nines pass kLargestSeconds, two
  // spaces make an empty word, and 256 is beyond an exit status.
  const Case cases[] = {
      {"logged 2026-12-19T01:00:45Z -0.370000 -900 none", true, -370'000, -900'000'000},
      {"logged 2026-12-19T01:00:45Z 0.5 +0.25 cmos", true, 500'000, 250'000},
      {"logged 2026-12-19T01:00:45Z +172800.000000 -1.0000004 computer", true, 172'800'000'000,
       -1'000'000},
      {"logged 2026-12-19T01:00:45Z +0.0000005 - none", true, 1, std::nullopt},
      {"logged 2026-12-19T01:00:45Z +0.1 - both", false, 0, std::nullopt},
      {"logged 2026-02-30T01:00:45Z +0.1 - none", false, 0, std::nullopt},
      {"logged 2026-12-19 01:00:45 +0.1 - none", false, 0, std::nullopt},
      {"logged 2026-12-19T01:00:45Z 0.1s - none", false, 0, std::nullopt},
      {"logged 2026-12-19T01:00:45Z . - none", false, 0, std::nullopt},
      {"logged 2026-12-19T01:00:45Z +99999999999 - none", false, 0, std::nullopt},
      {"logged 2026-12-19T01:00:45Z +1  - none", false, 0, std::nullopt},
      {"logged 2026-12-19T01:00:45Z +1 - none extra", false, 0, std::nullopt},
      {"last-call 2026-12-19T01:00:30Z 2026-12-19T01:01:05Z 256", false, 0, std::nullopt},
      {"something-new from a later chronex", false, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A good line follows each case, so that its offset of 1'000'000 at the back of the history
    // shows that reading went on after a refused one.
    const StateReading reading =
        parse_state(std::string(kStateHeader) + "\n" + c.line + "\nlogged " +
                    "2026-12-20T01:00:45Z +1.000000 - none\n");
    ASSERT_EQ(reading.kind, StateReading::Kind::kRead);
    EXPECT_EQ(reading.lines_skipped, c.read ? 0 : 1);
    ASSERT_EQ(reading.state.logged.size(), c.read ? 2u : 1u);
    EXPECT_EQ(reading.state.logged.back().computer_us, 1'000'000);
    if (c.read) {
      EXPECT_EQ(reading.state.logged[0].computer_us, c.computer_us);
      EXPECT_EQ(reading.state.logged[0].cmos_us, c.cmos_us);
    }
  }
}

TEST(SiteState, ATextWithoutTheHeaderIsUnreadable) {
  // None of these starts with the exact header: no text at all, another number after the name, and
  // a line in another format.
  for (const char* text : {"", "chronex-state 2\nlogged x\n", "26-12-15 21:31:30  -267.30s\r\n"}) {
    const StateReading reading = parse_state(text);
    EXPECT_EQ(reading.kind, StateReading::Kind::kUnreadable) << text;
    EXPECT_NE(reading.why, "");
  }
}

TEST(SiteState, KeepsTheLastLoggedLinesAndOnlyPrintableSummaries) {
  SiteState state;
  // The two bytes of the UTF-8 letter and the line feed each become "?"; left as it is, the line
  // feed would split the summary line.
  state.last_call = LastCall{kStart, kStart, 4, "sock:/run/t\xc3\xa9st\n"};
  // Three more than are kept: the first three go, so the lines left run from kStart + 3 to kStart
  // + 5002.
  for (size_t i = 0; i < kLoggedKept + 3; ++i) {
    state.logged.push_back({kStart + static_cast<int64_t>(i), 0, std::nullopt, ClocksSet::kNone});
  }
  const StateReading reading = parse_state(state_text(state));
  ASSERT_EQ(reading.state.logged.size(), kLoggedKept);
  EXPECT_EQ(reading.state.logged.front().line_utc_s, kStart + 3);
  EXPECT_EQ(reading.state.logged.back().line_utc_s, kStart + static_cast<int64_t>(kLoggedKept) + 2);
  EXPECT_EQ(reading.state.last_call->summary, "sock:/run/t??st?");
}

class StateFile : public InScratchFolder {};

TEST_F(StateFile, MissingUnreadableAndWritten) {
  EXPECT_EQ(read_state_file(kStateFileName).kind, StateReading::Kind::kMissing);

  ASSERT_TRUE(write_state_file(kStateFileName, sample_state()).ok());
  EXPECT_EQ(read_file(kStateFileName), kText);
  const StateReading reading = read_state_file(kStateFileName);
  EXPECT_EQ(reading.kind, StateReading::Kind::kRead);
  EXPECT_EQ(reading.state.logged.size(), 2u);
  // Nothing but the file is left in the folder.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    (void)entry;
    ++files;
  }
  // A count of one shows that the new file was renamed, not left behind.
  EXPECT_EQ(files, 1);

  // Nobody writes to this FIFO, so an open that waited for a writer would hang the test here.
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  const StateReading fifo = read_state_file("fifo");
  EXPECT_EQ(fifo.kind, StateReading::Kind::kUnreadable);
  EXPECT_EQ(fifo.why, "a FIFO, not a regular file");
  const Status refused = write_state_file("fifo", sample_state());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().why, "a FIFO stands in its place");
}

// The file a link leads to is replaced, and the link stays; a new file is
// never made through a link laid where it would go.
TEST_F(StateFile, FollowsALinkAndStaysALink) {
  std::filesystem::create_directory("kept");
  write_file("kept/state", "old");
  std::filesystem::create_symlink("kept/state", kStateFileName);
  ASSERT_TRUE(write_state_file(kStateFileName, sample_state()).ok());
  // A rename onto the link's own name would have put a regular file here and left "old" in
  // kept/state.
  EXPECT_TRUE(std::filesystem::is_symlink(kStateFileName));
  EXPECT_EQ(read_file("kept/state"), kText);
}

TEST_F(StateFile, AFolderThatTakesNoNewFileKeepsTheOldOne) {
  if (geteuid() == 0) {
    // Root writes into any folder; a file in a read-only folder cannot be
    // shown here, and a full disk is not one a test can make.
    std::filesystem::create_directory("gone");
    // The folder gone/missing does not exist, so not even root can create a file in it.
    const Status refused = write_state_file("gone/missing/chronex.state", sample_state());
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(
        refused.failure().why.find("cannot create a new file gone/missing/chronex.state.new.*"),
        std::string::npos)
        << refused.failure().why;
    return;
  }
  write_file(kStateFileName, "chronex-state 1\n");
  // Without write permission the folder takes no new entry. The permission is given back below, as
  // nothing in the folder could be removed otherwise.
  ASSERT_EQ(chmod(".", 0500), 0);
  EXPECT_FALSE(write_state_file(kStateFileName, sample_state()).ok());
  ASSERT_EQ(chmod(".", 0700), 0);
  EXPECT_EQ(read_file(kStateFileName), "chronex-state 1\n");
}

}  // namespace
}  // namespace chronex
