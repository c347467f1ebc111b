// The picture is drawn by the real gnuplot (scripts/test installs it) and
// checked for being the picture asked for; a missing gnuplot is named.
#include "history/plot.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "history/utc.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

// Two calls a day apart, with offsets for both clocks and one rate, for the computer clock on the
// second call. The CMOS clock has no rate, and the computer clock's drift is worked out by
// drift_of, as in a real run.
SiteHistory two_calls() {
  SiteHistory history;
  for (int i = 0; i < 2; ++i) {
    Call call;
    call.utc = utc_seconds(2026, 12, 18 + i, 0, 10, 5);
    call.in_state = true;
    call.computer = {true, 0.2751, 0.01, "0.28s"};
    call.cmos = {true, 0, 1, "0.00s"};
    history.calls.calls.push_back(call);
  }
  Rate rate;
  rate.ppm = 4.05;
  rate.interval_s = 86399;
  history.calls.calls[1].computer_rate = rate;
  history.computer = drift_of(history.calls, WhichClock::kComputer);
  return history;
}

TEST(Plot, TheFormatComesFromTheName) {
  EXPECT_EQ(picture_format("drift.png"), PictureFormat::kPng);
  EXPECT_EQ(picture_format("/tmp/DRIFT.SVG"), PictureFormat::kSvg);
  EXPECT_FALSE(picture_format("drift.pdf"));
  EXPECT_FALSE(picture_format("png"));
}

TEST(Plot, GnuplotDrawsAPngAndAnSvgWithTheirPanels) {
  ScratchFolder folder;
  SiteHistory history = two_calls();
  Status drawn = draw_picture(history, folder.file("drift.png"));
  ASSERT_TRUE(drawn.ok()) << drawn.failure().why;
  // The eight bytes a PNG file starts with show what gnuplot wrote, whatever the file is called.
  EXPECT_EQ(read_file(folder.file("drift.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
  drawn = draw_picture(history, folder.file("drift.svg"));
  ASSERT_TRUE(drawn.ok()) << drawn.failure().why;
  const std::string svg = read_file(folder.file("drift.svg"));
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("Rate between calls"), std::string::npos);
  EXPECT_EQ(svg.find("chrony:"), std::string::npos);
  // With chrony's logs, two panels more; nothing left beside the picture.
  history.chrony = ChronyHistory{"logs", "ZAB", {}, {}};
  // One clock update and no sample: the third panel gets a point and the fourth its note.
  history.chrony->log.updates.push_back({history.calls.calls[0].utc + 8.0, "ZAB", 1, -4.2, 51, 0});
  drawn = draw_picture(history, folder.file("drift.svg"));
  ASSERT_TRUE(drawn.ok()) << drawn.failure().why;
  EXPECT_NE(read_file(folder.file("drift.svg")).find("chrony: frequency"), std::string::npos);
  EXPECT_NE(read_file(folder.file("drift.svg")).find("no samples in refclocks.log"),
            std::string::npos);
  // One PNG and one SVG, the latter drawn twice; a temporary file that had been neither renamed
  // nor removed would make a third.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    static_cast<void>(entry);
    ++files;
  }
  EXPECT_EQ(files, 2);
}

TEST(Plot, NothingToDrawYetIsSaidInThePicture) {
  ScratchFolder folder;
  // An empty history takes the way of the note in both panels, and gnuplot has to accept that
  // script and draw it.
  const Status drawn = draw_picture(SiteHistory{}, folder.file("empty.svg"));
  ASSERT_TRUE(drawn.ok()) << drawn.failure().why;
  EXPECT_NE(read_file(folder.file("empty.svg")).find("no rates yet"), std::string::npos);
}

TEST(Plot, WithoutGnuplotTheMessageSaysSoAndTheOldPictureStays) {
  ScratchFolder folder;
  write_file(folder.file("drift.png"), "the picture of yesterday");
  // A copy, because setenv may overwrite what getenv points at.
  const std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
  // No such folder is made, so the search along PATH finds no gnuplot.
  setenv("PATH", folder.file("no-programs-here").c_str(), 1);
  const Status drawn = draw_picture(two_calls(), folder.file("drift.png"));
  // Put back before the first assertion, as ASSERT_FALSE leaves the test at once when it fails.
  setenv("PATH", path.c_str(), 1);
  ASSERT_FALSE(drawn.ok());
  const std::string& why = drawn.failure().why;
  EXPECT_NE(why.find("gnuplot, which draws it, is not installed (Debian: apt-get install "
                     "gnuplot-nox)"),
            std::string::npos)
      << why;
  EXPECT_EQ(read_file(folder.file("drift.png")), "the picture of yesterday");
  // The old picture is the one file left: the new one was removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(Plot, AFailingGnuplotIsReportedWithItsWords) {
  ScratchFolder folder;
  // A gnuplot that refuses: its words must reach the user.
  std::filesystem::create_directory(folder.file("bin"));
  // The words go to standard error, where run_plotter collects them; the newline that echo adds is
  // stripped by contents before they join the message. The shell is named by its full path, so the
  // changed PATH does not hide it.
  write_file(folder.file("bin/gnuplot"), "#!/bin/sh\necho 'cannot open font' >&2\nexit 1\n");
  // Without the execute permission posix_spawnp could not start the script.
  std::filesystem::permissions(folder.file("bin/gnuplot"), std::filesystem::perms::owner_all);
  const std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
  setenv("PATH", folder.file("bin").c_str(), 1);
  const Status drawn = draw_picture(two_calls(), folder.file("drift.png"));
  setenv("PATH", path.c_str(), 1);
  ASSERT_FALSE(drawn.ok());
  const std::string& why = drawn.failure().why;
  EXPECT_NE(why.find("gnuplot failed (status 1): cannot open font"), std::string::npos) << why;
  // There was no picture before, and a failed run must not leave an empty one.
  EXPECT_FALSE(std::filesystem::exists(folder.file("drift.png")));
}

}  // namespace
}  // namespace chronex
