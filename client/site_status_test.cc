// The state of the site as chronex --status shows it, from chronex.state.
#include "client/site_status.h"

#include <gtest/gtest.h>

#include <string>

#include "client/chronex.h"
#include "sim/sim_pc.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

// Runs chronex --status on a simulated PC against a chronex.state written by the test, then checks
// the exit status, both output streams and the machine's event count. Each run builds its own PC,
// so only the scratch folder's file carries over from one run to the next.
struct Shown {
  int status;
  std::string console;
  std::string errors;
  size_t events;
};

// The simulated system clock reads 2026-12-15 17:02:57 UTC.
Shown status() {
  sim::SimPc pc{sim::SimSetup{}};
  const char* args[] = {"chronex", "--status"};
  const int status = run_chronex(pc, 2, args);
  // The strings are held by value in the result, so they outlive the PC, which ends with this
  // function.
  return {status, pc.console_output(), pc.console_errors(), pc.events().size()};
}

using SiteStatus = InScratchFolder;

TEST_F(SiteStatus, TheLastCallAndTheLastOffsets) {
  write_file("chronex.state",
             "chronex-state 1\n"
             "last-call 2026-12-15T01:00:30Z 2026-12-15T01:01:05Z 4\n"
             "last-summary call of 35 s: 15 lines, clocks not set (no usable time code), log "
             "written\n"
             "logged 2026-12-14T01:00:45Z -267.300000 +41 computer+cmos\n"
             "logged 2026-12-15T01:00:45Z +0.370000 - none\n"
             "logged 2026-12-15T01:00:46Z damaged\n");
  const Shown s = status();
  EXPECT_EQ(s.status, 4);
  // Ages are cut to whole minutes: from 01:01:05 to 17:02:57 is 16 h 1 min 52 s, shown as 16 h 1
  // min. The damaged line counts as passed over, not among the 2 calls logged.
  EXPECT_EQ(s.console,
            "Last call: 2026-12-15 01:00:30 UTC, 35 s, ended 16 h 1 min ago\n"
            "Outcome: status 4, an action went without a usable time code, or the feed got no "
            "sample\n"
            "Summary: call of 35 s: 15 lines, clocks not set (no usable time code), log written\n"
            "Last offsets logged: 2026-12-15 01:00:45 UTC, computer clock 0.370000 s fast, CMOS "
            "clock not read; then set: neither clock\n"
            "Calls logged: 2 since 2026-12-14 01:00:45 UTC\n"
            "(1 line of chronex.state could not be read and was passed over)\n");
  // It only reads: no summary line, nothing done to the machine.
  EXPECT_EQ(s.errors, "");
  EXPECT_EQ(s.events, 0u);
}

TEST_F(SiteStatus, NothingToShow) {
  Shown s = status();
  EXPECT_EQ(s.status, 3);
  EXPECT_EQ(s.console,
            "No call recorded here: there is no chronex.state in this folder (every call that "
            "reads chronex.cfg writes one).\n");
  write_file("chronex.state", "26-12-15 21:31:30  -267.30s    41.00s\r\n");
  s = status();
  EXPECT_EQ(s.status, 3);
  EXPECT_EQ(s.console,
            "chronex.state cannot be read: it does not start with \"chronex-state 1\"\n");
  // A valid first line alone is readable, so the report differs from the unreadable case, yet with
  // no call to show the status is still 3.
  write_file("chronex.state", "chronex-state 1\n");
  s = status();
  EXPECT_EQ(s.status, 3);
  EXPECT_EQ(s.console, "Last call: none\nOffsets logged: none yet\n");
}

}  // namespace
}  // namespace chronex
