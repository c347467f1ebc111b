/*
 * Checks that shown keeps CR, LF and TAB and turns other control bytes into caret notation, such
 * as 0x1B into ^[ and 0x7F into ^?.
 */
#include "client/console.h"

#include <gtest/gtest.h>

namespace chronex {
namespace {

TEST(Shown, ControlCharactersFromTheLineCannotDriveTheTerminal) {
  const struct {
    const char* received;
    const char* expected;
  } cases[] = {
      {"\r\nCONNECT", "\r\nCONNECT"}, {"a\tb", "a\tb"}, {"\x1b[2J", "^[[2J"}, {"x\x7fy", "x^?y"},
      {"\x07\x08\x0c", "^G^H^L"},     {"\x01", "^A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(c.received), c.expected) << c.expected;
  }
}

}  // namespace
}  // namespace chronex
