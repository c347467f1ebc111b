/*
 * Checks the zone reader at two levels: chronex.cfg texts held in memory go straight to
 * site_zone_of, and paths in a scratch folder go through read_site_zone, where a missing file and
 * an unreadable one part ways. Success or failure is asserted before the zone or the reason is
 * looked at.
 */
#include "history/site_zone.h"

#include <gtest/gtest.h>

#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

TEST(SiteZone, ReadsLineThreeAndFourAsChronexDoes) {
  struct Case {
    const char* cfg;
    int utcdif;
    bool daylight_saving;
  };
  const Case cases[] = {
      {"T9,5550142\r\n1ehysa\r\nz\r\n0\r\n1", 0, false},
      {"T9,5550142\r\n1ehysa\r\nm\r\n1\r\n1", -7, true},
      {"T9,5550142\r\n1ehysa\r\nE\r\n1\r\n0", -5, true},
      {"T9,5550142\r\n1ehysa\r\n-3\r\n0\r\n1", -3, false},
      {"T9,5550142\r\n1ehysa\r\n+10\r\n1\r\n1", 10, true},
      // Only the first character of a lettered zone counts; the flags may
      // stand anywhere after line 3.
      {"T9,5550142\r\n1ehysa\r\nPacific\r\n\r\n  2 1", -8, true},
  };
  for (const Case& c : cases) {
    const Result<SiteZone> zone = site_zone_of(c.cfg);
    ASSERT_TRUE(zone.ok()) << c.cfg << zone.failure().why;
    EXPECT_EQ(zone->utcdif, c.utcdif) << c.cfg;
    EXPECT_EQ(zone->daylight_saving, c.daylight_saving) << c.cfg;
    EXPECT_FALSE(zone->built_in);
  }
  for (const char* bad :
       {"T9,5550142\r\n1ehysa\r\n", "T9,5550142\r\n1ehysa\r\nx\r\n0\r\n1",
        "T9,5550142\r\n1ehysa\r\n30\r\n0\r\n1", "T9,5550142\r\n1ehysa\r\nz\r\n"}) {
    const Result<SiteZone> zone = site_zone_of(bad);
    ASSERT_FALSE(zone.ok()) << bad;
    EXPECT_NE(zone.failure().why, "");
  }
}

TEST(SiteZone, WithoutChronexCfgTheBuiltInZoneOfChronex) {
  ScratchFolder folder;
  const Result<SiteZone> zone = read_site_zone(folder.file("chronex.cfg"));
  ASSERT_TRUE(zone.ok());
  EXPECT_TRUE(zone->built_in);
  EXPECT_EQ(zone->utcdif, -7);
  EXPECT_TRUE(zone->daylight_saving);
  // A folder where the file should be is an error, not the built-in zone.
  std::filesystem::create_directory(folder.file("folder.cfg"));
  const Result<SiteZone> in_folder = read_site_zone(folder.file("folder.cfg"));
  ASSERT_FALSE(in_folder.ok());
  const std::string& why = in_folder.failure().why;
  // The reason comes with the path in front, so the words are searched for instead of compared
  // whole.
  EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
}

}  // namespace
}  // namespace chronex
