/*
 * Drives the clock file, printer-port file, parallel ports and RTC into failures arranged in a
 * scratch folder and compares the complete text they report. Each table row holds an action and
 * the exact lines expected from it. The loop at the end runs every action twice against one
 * Reasons, so a row passes only if each distinct line comes out once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/reasons.h"
#include "platform/clock_file.h"
#include "platform/parport_devices.h"
#include "platform/printer_port_file.h"
#include "platform/rtc_device.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

// Each part of the Linux PC names the file and the system's reason when it
// fails; the same failure, met again, is not repeated.
TEST(Reasons, ThePcsPartsNameTheFileAndTheReason) {
  ScratchFolder folder;
  // The folder's path as the messages show it; the expected texts append bare file names, so it
  // has to end in a slash.
  const std::string dir = folder.file("");
  // A link that points to itself: opening it fails with ELOOP, a reason distinct from a missing
  // file.
  std::filesystem::create_symlink(folder.file("loop"), folder.file("loop"));
  write_file(folder.file("plain"), "x");
  const std::string proc = folder.file("proc");
  std::filesystem::create_directories(proc + "/parport0");
  std::filesystem::create_directories(proc + "/parport1");
  write_file(proc + "/parport0/base-addr", "888\t1912\n");  // 0x378, no device
  write_file(proc + "/parport1/base-addr", "956\t1980\n");  // 0x3BC, not a port
  std::filesystem::create_directories(folder.file("dev"));
  // An ordinary empty file in the device's place can be opened but answers no ioctl, so the
  // failure comes at the claim and not at the open.
  write_file(folder.file("dev/parport1"), "");
  const struct {
    const char* name;
    std::function<void(Reasons*)> use;
    std::string lines;
  } cases[] = {
      {"a clock file that cannot be read",
       [&](Reasons* r) { EXPECT_EQ(ClockFile(folder.file("loop"), r).dos_now_us(), std::nullopt); },
       "chronex: cannot read the clock file " + dir + "loop: Too many levels of symbolic links\n"},
      {"a clock file that cannot be written",
       [&](Reasons* r) { EXPECT_FALSE(ClockFile(folder.file("none/clock"), r).dos_set_us(1)); },
       "chronex: cannot write the clock file " + dir + "none/clock (through a new file " + dir +
           "none/clock.new.*): No such file or directory\n"},
      {"a printer-port file that cannot be opened",
       [&](Reasons* r) {
         // The write and the read each report the failed open, so two runs of this action make
         // four reports of one line.
         PrinterPortFile port(folder.file("none/lpt"), r);
         port.port_out(0x37A, 1);
         EXPECT_EQ(port.port_in(0x37A), kNoDevice);
       },
       "chronex: cannot open the printer-port file " + dir +
           "none/lpt: No such file or "
           "directory\n"},
      {"printer ports that cannot be opened or claimed",
       [&](Reasons* r) {
         // 0x37A belongs to base 0x378, thus parport0, which has no file; 0x3BE belongs to 0x3BC,
         // thus parport1, the ordinary file. The two lines must come in this order.
         ParportDevices ports(proc, folder.file("dev"), r);
         ports.port_out(0x37A, 1);
         ports.port_out(0x3BE, 1);
       },
       "chronex: cannot open the printer port " + dir +
           "dev/parport0: No such file or "
           "directory\nchronex: cannot claim the printer port " +
           dir + "dev/parport1: Inappropriate ioctl for device\n"},
      {"a missing RTC",
       [&](Reasons* r) {
         // Reading and setting have different words for the same missing file, so both lines are
         // expected.
         LinuxRtc rtc(folder.file("rtc"), r);
         const LocalTime time;
         EXPECT_FALSE(rtc.read());
         EXPECT_FALSE(rtc.write(time));
       },
       "chronex: cannot open the RTC " + dir +
           "rtc: No such file or directory\n"
           "chronex: cannot open the RTC for setting " +
           dir + "rtc: No such file or directory\n"},
      {"a file that is no RTC",
       [&](Reasons* r) {
         LinuxRtc rtc(folder.file("plain"), r);
         const LocalTime time;
         EXPECT_FALSE(rtc.read());
         EXPECT_FALSE(rtc.write(time));
       },
       "chronex: cannot read the RTC " + dir +
           "plain: Inappropriate ioctl for device\n"
           "chronex: cannot set the RTC " +
           dir + "plain: Inappropriate ioctl for device\n"},
  };
  for (const auto& c : cases) {
    std::string written;
    // A fresh Reasons for each case, since the set of lines already written lives in it; one
    // shared by all cases would carry over what earlier ones had said.
    Reasons reasons([&written](Severity, std::string_view text) { written += text; });
    c.use(&reasons);
    // The second run builds the part anew, so nothing the part itself remembers can hold back the
    // repeat; only the Reasons object spans both runs.
    c.use(&reasons);
    EXPECT_EQ(written, c.lines) << c.name;
  }
  // The refused RTC setting must not have changed the file it was pointed at.
  EXPECT_EQ(read_file(folder.file("plain")), "x");
}

}  // namespace
}  // namespace chronex
