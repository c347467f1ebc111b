#include "platform/site_inspection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/file_owners.h"
#include "testsupport/datagram_receiver.h"
#include "testsupport/pty.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The kind of device behind a port, and the devices a call must not use:
// what is missing, no device, a console of this machine or the one the
// kernel writes to. None is opened.
TEST(SiteInspection, SerialDevices) {
  ScratchFolder folder;
  // Kept for the whole test, because the slave's device node exists only while its master is open.
  const Pty pty;
  const std::string pts = pty.slave_path();  // "/dev/pts/N"
  write_file(folder.file("plain"), "");
  std::filesystem::create_symlink(pts, folder.file("modem"));
  const std::string sysfs = folder.file("sys");
  std::filesystem::create_directories(sysfs + "/class/tty/console");
  // The ordinary tree names consoles other than the pseudo-terminal, so the same device passes
  // with this tree and is refused with the second one.
  write_file(sysfs + "/class/tty/console/active", "tty0 ttyS0\n");
  const std::string console_sysfs = folder.file("sys2");
  std::filesystem::create_directories(console_sysfs + "/class/tty/console");
  // Dropping the five characters of "/dev/" turns "/dev/pts/4" into "pts/4", the form in which the
  // inspection looks the name up.
  write_file(console_sysfs + "/class/tty/console/active", "tty0 " + pts.substr(5) + "\n");

  struct Case {
    std::string path;
    std::string sysfs;
    std::string what;
    std::string problem;  // a part of it; empty: none
    bool caution;
  };
  // /dev/null is a character device of no known kind: it has no problem, but it does get the
  // caution about DeviceAllow=. /dev/tty is refused by its name alone, as neither tree lists it.
  const Case cases[] = {
      {pts, sysfs, "COM1: " + pts + ", a pseudo-terminal", "", false},
      {folder.file("modem"), sysfs,
       "COM1: " + folder.file("modem") + ", which leads to " + pts + ", a pseudo-terminal", "",
       false},
      {folder.file("none"), sysfs, "COM1: " + folder.file("none") + ", not there",
       "there is no serial device", false},
      {folder.file("plain"), sysfs, "COM1: " + folder.file("plain") + ", not a plain file",
       "not a serial device", false},
      {"/dev/null", sysfs, "COM1: /dev/null, a character device", "", true},
      {"/dev/tty", sysfs, "COM1: /dev/tty, a console of this machine", "a console of this machine",
       false},
      {pts, console_sysfs, "COM1: " + pts + ", a pseudo-terminal, the system's console",
       "is the system's console", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The empty label makes `what` show the path itself; the check after the loop covers a label
    // that takes its place.
    const Finding finding = inspect_serial_device("COM1", c.path, "", c.sysfs);
    EXPECT_EQ(finding.what, c.what);
    if (c.problem.empty()) {
      EXPECT_EQ(finding.problem, "");
    } else {
      EXPECT_TRUE(has(finding.problem, c.problem)) << finding.problem;
      EXPECT_TRUE(has(finding.problem, "set CHRONEX_COM1 to the modem's device"));
    }
    EXPECT_EQ(!finding.caution.empty(), c.caution) << finding.caution;
    // hands_off is expected exactly where the expected problem speaks of a console, so a missing
    // or plain file must leave it false.
    EXPECT_EQ(finding.hands_off, has(c.problem, "console")) << finding.problem;
  }
  EXPECT_EQ(inspect_serial_device("COM2", pts, "CHRONEX_COM2=" + pts, sysfs).what,
            "COM2: CHRONEX_COM2=" + pts + ", a pseudo-terminal");
}

TEST(SiteInspection, ClockSettings) {
  ScratchFolder folder;
  const std::string rtc = folder.file("rtc");
  // A plain file will do for the RTC, because the inspection opens it for writing and sends it no
  // request.
  write_file(rtc, "");
  EXPECT_EQ(inspect_system_clock_setting(false, rtc, true).problem, "");
  EXPECT_TRUE(has(inspect_system_clock_setting(false, rtc, false).problem, "CAP_SYS_TIME"));
  EXPECT_EQ(inspect_system_clock_setting(true, rtc, true).what, "the CMOS clock is the RTC " + rtc);
  EXPECT_EQ(inspect_system_clock_setting(true, rtc, true).problem, "");
  EXPECT_TRUE(has(inspect_system_clock_setting(true, rtc, false).problem, "CAP_SYS_TIME"));
  EXPECT_TRUE(has(inspect_system_clock_setting(true, folder.file("no-rtc"), true).problem,
                  "cannot open the RTC " + folder.file("no-rtc") + " for setting: No such file"));

  const std::string clock = folder.file("clock");
  EXPECT_EQ(inspect_clock_file_setting(false, clock).what,
            "the computer clock is the virtual clock \"dos\" of the clock file " + clock);
  // The clock file does not exist yet, which is no problem as long as its folder can take a new
  // one.
  EXPECT_EQ(inspect_clock_file_setting(true, clock).problem, "");
  ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
  EXPECT_EQ(inspect_clock_file_setting(true, folder.file("fifo")).problem,
            "the clock file " + folder.file("fifo") + " is a FIFO, not a regular file");
  // Here the folder itself is missing, so no clock file could be made in it.
  EXPECT_TRUE(has(inspect_clock_file_setting(false, folder.file("gone/clock")).problem,
                  "which takes none"));
}

TEST(SiteInspection, PrinterPorts) {
  ScratchFolder folder;
  const std::string proc = folder.file("parport");
  const std::string dev = folder.file("dev");
  std::filesystem::create_directories(proc + "/parport0");
  std::filesystem::create_directories(proc + "/parport1");
  std::filesystem::create_directories(dev);
  // The first number is the port's base address in decimal: 888 is 0x378 and, in the next file,
  // 956 is 0x3BC.
  write_file(proc + "/parport0/base-addr", "888\t1912\n");  // 0x378
  write_file(proc + "/parport1/base-addr", "956\t1980\n");  // 0x3BC
  // Only parport0 gets a device file; parport1 is listed but cannot be opened, which has to come
  // out as a caution beside the working port.
  write_file(dev + "/parport0", "");
  const Finding one = inspect_parports(proc, dev);
  EXPECT_EQ(one.what, "the printer port: " + dev + "/parport0 at 0x378");
  EXPECT_EQ(one.problem, "");
  EXPECT_TRUE(has(one.caution, "cannot open " + dev + "/parport1 (0x3BC)")) << one.caution;

  // With no device file left, the same kind of failure moves from caution to problem.
  std::filesystem::remove(dev + "/parport0");
  EXPECT_TRUE(has(inspect_parports(proc, dev).problem, "cannot open " + dev + "/parport0"));
  EXPECT_TRUE(
      has(inspect_parports(folder.file("none"), dev).problem, "the kernel lists no parallel port"));

  EXPECT_EQ(inspect_printer_port_file(folder.file("lpt")).problem, "");
  EXPECT_TRUE(has(inspect_printer_port_file(folder.file("gone/lpt")).problem,
                  "cannot make the printer-port file"));
}

TEST(SiteInspection, Feeds) {
  EXPECT_EQ(inspect_refclock_target(nullptr).what,
            "no reference-clock feed (CHRONEX_REFCLOCK unset)");
  ScratchFolder folder;
  // The kind is left at its default, which these checks need to be the socket kind.
  RefclockTarget sock;
  sock.path = folder.file("chronex.sock");
  EXPECT_TRUE(has(inspect_refclock_target(&sock).problem, "there is no socket"));
  {
    // The receiver lives in its own block, so that the check after it meets a socket without a
    // reader.
    Receiver receiver(sock.path);
    const Finding finding = inspect_refclock_target(&sock);
    EXPECT_EQ(finding.problem, "");
    // Nothing was sent.
    EXPECT_EQ(receiver.take(0), "");
  }
  // The socket file stays behind its reader: nobody reads it now.
  if (std::filesystem::exists(sock.path)) {
    EXPECT_TRUE(has(inspect_refclock_target(&sock).problem, "nobody reads it"));
  }
  // A regular file passes the existence check and must be refused for its type.
  write_file(sock.path + ".file", "");
  sock.path += ".file";
  EXPECT_TRUE(has(inspect_refclock_target(&sock).problem, "not a socket"));
}

}  // namespace
}  // namespace chronex
