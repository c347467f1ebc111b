/*
 * Checks the lookup of a device by base address against a listing written into a scratch folder,
 * then port access when the listed device's file is absent, and last a real port. The first two
 * tests need no hardware; the third skips itself when neither base is listed or the port reads
 * 0xFF.
 */
#include "platform/parport_devices.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

TEST(ParportDevices, FoundByTheBaseAddressTheKernelLists) {
  ScratchFolder folder;
  const std::string proc = folder.file("parport");
  std::filesystem::create_directories(proc + "/parport0");
  std::filesystem::create_directories(proc + "/parport1");
  std::filesystem::create_directories(proc + "/default");
  write_file(proc + "/parport0/base-addr", "956\t1980\n");  // 0x3BC
  write_file(proc + "/parport1/base-addr", "888\t1912\n");  // 0x378
  write_file(proc + "/default/base-addr", "632\n");         // not a port
  EXPECT_EQ(find_parport(proc, 0x378), "parport1");
  EXPECT_EQ(find_parport(proc, 0x3BC), "parport0");
  // 632 is 0x278, so the "default" entry matches this base by number and still must not be
  // returned.
  EXPECT_EQ(find_parport(proc, 0x278), "");
  EXPECT_EQ(find_parport(folder.file("none"), 0x378), "");
}

TEST(ParportDevices, ListedPortWithoutDeviceReadsEmpty) {
  ScratchFolder folder;
  const std::string proc = folder.file("parport");
  std::filesystem::create_directories(proc + "/parport0");
  write_file(proc + "/parport0/base-addr", "888\t1912\n");
  ParportDevices ports(proc, folder.file("dev"));
  // The write comes first and must pass quietly although parport0 has no file under dev.
  ports.port_out(0x37A, 0x01);
  EXPECT_EQ(ports.port_in(0x37A), 0xFF);
  EXPECT_EQ(ports.port_in(0x3BE), 0xFF);
}

// On a machine with a parallel port: the control register answers as the
// client's probe expects. Leaves the strobe released.
TEST(ParportDevices, RealPortAnswersTheProbe) {
  ParportDevices ports("/proc/sys/dev/parport", "/dev");
  for (const uint16_t control : {0x37A, 0x3BE}) {
    // A control register lies two above its base: 0x37A - 2 = 0x378.
    if (find_parport("/proc/sys/dev/parport", control - 2).empty()) continue;
    ports.port_out(control, 0x01);
    const uint8_t value = ports.port_in(control);
    // Set back to 0 before the value is judged, so neither a skip nor a failed check leaves the
    // bit set.
    ports.port_out(control, 0x00);
    if (value == 0xFF) GTEST_SKIP() << "the parallel port cannot be claimed";
    EXPECT_EQ(value & 0x1F, 0x01);
    return;
  }
  GTEST_SKIP() << "no parallel port at 0x378 or 0x3BC on this machine";
}

}  // namespace
}  // namespace chronex
