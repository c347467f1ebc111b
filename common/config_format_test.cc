/*
 * Checks the lookup of zone letters in both cases, and that other characters, a NUL, EOF and a
 * byte above ASCII find no zone.
 */
#include "common/config_format.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace chronex {
namespace {

TEST(ConfigFormat, ZoneLettersInEitherCase) {
  struct Case {
    int c;
    int hours;  // 99: no zone
  };
  for (const Case& k :
       {Case{'e', -5}, Case{'E', -5}, Case{'c', -6}, Case{'M', -7}, Case{'p', -8}, Case{'Z', 0},
        Case{'n', 99}, Case{'0', 99}, Case{'\0', 99}, Case{EOF, 99}, Case{0xC5, 99}}) {
    const ZoneLetter* zone = zone_of_letter(k.c);
    if (k.hours == 99) {
      EXPECT_EQ(zone, nullptr) << k.c;
    } else {
      // Ends the test on null, before the next line would read through it.
      ASSERT_NE(zone, nullptr) << k.c;
      EXPECT_EQ(zone->utc_offset_hours, k.hours) << k.c;
    }
  }
}

}  // namespace
}  // namespace chronex
