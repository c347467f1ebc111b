/*
 * Checks the text that format returns against exact expected strings.
 */
#include "common/text_format.h"

#include <gtest/gtest.h>

#include <string>

namespace chronex {
namespace {

TEST(Format, GivesTheWholeTextWhateverItsLength) {
  // Long enough that a result cut at 4096 characters would fail the last check.
  const std::string long_name(5000, 'x');
  EXPECT_EQ(format("%s", ""), "");
  EXPECT_EQ(format("COM%d %02x", 2, 0xa3), "COM2 a3");
  EXPECT_EQ(format("<%s>", long_name.c_str()), "<" + long_name + ">");
}

}  // namespace
}  // namespace chronex
