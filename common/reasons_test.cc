#include "common/reasons.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace chronex {
namespace {

TEST(Reasons, EachLineOnceWithTheSystemsText) {
  std::vector<std::string> written;
  Reasons reasons([&written](Severity severity, std::string_view text) {
    written.push_back(journal_lines(severity, text));
  });
  reasons.report_error("cannot open /dev/ttyS9", ENOENT);
  reasons.report_error("cannot open /dev/ttyS9", ENOENT);
  reasons.report_error("cannot open /dev/ttyS9", EACCES);
  reasons.report("the zones disagree");
  reasons.report("no lock file", Severity::kWarning);
  EXPECT_EQ(written, (std::vector<std::string>{
                         "<3>chronex: cannot open /dev/ttyS9: No such file or directory\n",
                         "<3>chronex: cannot open /dev/ttyS9: Permission denied\n",
                         "<3>chronex: the zones disagree\n", "<4>chronex: no lock file\n"}));
}

// Lines in their own words, and the notes a part makes itself through a line
// maker, are said once like the rest, from the same record: also after the
// reporter is gone, as the console's thread may outlive it.
TEST(Reasons, EveryLineOnceWhoeverMakesIt) {
  std::string written;
  Reasons::LineMaker maker;
  {
    Reasons reasons([&written](Severity, std::string_view text) { written += text; });
    maker = reasons.line_maker();
    reasons.report_line("Abnormal program termination\r\n", Severity::kError);
    reasons.report_line("Abnormal program termination\r\n", Severity::kError);
    reasons.report("10 bytes dropped");
    EXPECT_EQ(maker("10 bytes dropped"), "");
    EXPECT_EQ(maker("20 bytes dropped"), "chronex: 20 bytes dropped\n");
    reasons.report("20 bytes dropped");
  }
  EXPECT_EQ(maker("20 bytes dropped"), "");
  EXPECT_EQ(maker("30 bytes dropped"), "chronex: 30 bytes dropped\n");
  EXPECT_EQ(written, "Abnormal program termination\r\nchronex: 10 bytes dropped\n");
}
}  // namespace
}  // namespace chronex
