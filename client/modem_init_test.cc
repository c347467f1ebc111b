/*
 * Checks which modem command lines are accepted, and that a refusal names the variable, shows the
 * value with unprintable bytes escaped, and gives the reason.
 */
#include "client/modem_init.h"

#include <gtest/gtest.h>

#include <string>

namespace chronex {
namespace {

TEST(ModemInit, TakesOnePrintableCommandLineThatStartsWithAt) {
  // The last value is 3 + 57 = 60 characters, exactly the longest allowed.
  const std::string accepted[] = {"", "AT", "AT&F&C1&D2\\N0%C0", "AT+MS=V22B,0,1200,1200;&Q0",
                                  "AT " + std::string(57, 'S')};
  for (const std::string& value : accepted) {
    EXPECT_TRUE(check_modem_init(value).ok()) << value;
  }
}

TEST(ModemInit, RefusesAnythingElseNamingTheVariableAndTheReason) {
  const struct {
    std::string value;
    // Null skips the check of the quoted value, as for the command of 2 + 59 = 61 characters, one
    // above the limit.
    const char* shown;  // the value as the message quotes it
    const char* reason;
  } cases[] = {
      {"&Q0", "\"&Q0\"", "starts with AT"},
      {"at&q0", "\"at&q0\"", "starts with AT"},
      {" AT&Q0", "\" AT&Q0\"", "starts with AT"},
      {"AT&F\rATD5550199", "\"AT&F\\x0DATD5550199\"", "line end"},
      {"AT&F\n", "\"AT&F\\x0A\"", "line end"},
      {"AT\x1b[2J", "\"AT\\x1B[2J\"", "not printable"},
      {"AT\xc3\xa9", "\"AT\\xC3\\xA9\"", "not printable"},
      {"AT\t&Q0", "\"AT\\x09&Q0\"", "not printable"},
      {"AT" + std::string(59, 'S'), nullptr, "longer than 60"},
  };
  for (const auto& c : cases) {
    const Status checked = check_modem_init(c.value);
    ASSERT_FALSE(checked.ok()) << c.value;
    const std::string message = checked.failure().why;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(message.rfind("CHRONEX_MODEM_INIT=", 0), 0u) << message;
    if (c.shown != nullptr) {
      EXPECT_NE(message.find(c.shown), std::string::npos) << message;
    }
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    // Nothing in it that could drive a terminal, or break the line.
    for (const char ch : message) {
      // Where char is signed, a raw byte such as 0xC3 is negative and fails the lower bound
      // instead.
      EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << message;
    }
  }
}

}  // namespace
}  // namespace chronex
