#include "client/console_output.h"

#include <gtest/gtest.h>

namespace chronex {
namespace {

TEST(Shown, ControlCharactersFromTheLineCannotDriveTheTerminal) {
  const struct {
    const char* received;
    const char* expected;
  } cases[] = {
      {"\r\nCONNECT", "\r\nCONNECT"},
      {"a\tb", "a\tb"},
      {"\x1b[2J", "^[[2J"},
      {"x\x7fy", "x^?y"},
      {"\x07\x08\x0c", "^G^H^L"},
      {"\x01", "^A"},
      // Eight-bit bytes, as chronex.cfg may hold them: a terminal's CSI and
      // the other C1 controls, and the rest.
      {"\x9b"
       "2J",
       "M-^[2J"},
      {"\x85\xff", "M-^EM-^?"},
      {"\xe9", "M-i"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(c.received), c.expected) << c.expected;
  }
}

// Quoted in the summary, a modem's answer that runs over several lines (a
// service already sending) must not break that one line of standard error.
TEST(Shown, InOneLineEvenLineBreaksAreShown) {
  EXPECT_EQ(shown_in_one_line("17:03:04 *\r\n17:0\t\x1b"), "17:03:04 *^M^J17:0^I^[");
}

}  // namespace
}  // namespace chronex
