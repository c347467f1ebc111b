/*
 * Runs call_seconds over a table of raw texts and checks both the number it yields and the wording
 * of its refusals.
 */
#include "client/call_length.h"

#include <gtest/gtest.h>

#include <string>

namespace chronex {
namespace {

TEST(CallLength, TakesWholeSecondsFromOneToADay) {
  struct Case {
    const char* value;
    int64_t seconds;  // 0: refused, unless the value is empty
  };
  const Case cases[] = {
      {"", 0},       {"600", 600},
      {"1", 1},      {"86400", 86400},
      {"0600", 600}, {"0", 0},
      {"86401", 0},  {"-5", 0},
      {"+5", 0},     {"10m", 0},
      {"1.5", 0},    {" 600", 0},
      {"600\n", 0},  {"99999999999999999999999", 0},
  };
  for (const Case& c : cases) {
    const Result<int64_t> seconds = call_seconds(c.value);
    EXPECT_EQ(seconds.ok() ? *seconds : 0, c.seconds) << c.value;
    // An empty text is accepted and gives 0 seconds, while "0" is refused although its row holds 0
    // too.
    EXPECT_EQ(seconds.ok(), c.seconds != 0 || c.value[0] == '\0') << c.value;
    if (!seconds.ok()) {
      const std::string& fault = seconds.failure().why;
      EXPECT_EQ(fault.find("CHRONEX_CALL_SECONDS=\""), 0u) << fault;
      // Holds for "600\n" as well, whose own newline must not split the message.
      EXPECT_EQ(fault.find('\n'), std::string::npos) << fault;
    }
  }
}

}  // namespace
}  // namespace chronex
