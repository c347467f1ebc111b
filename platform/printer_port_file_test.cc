/*
 * Tests the file-backed printer port through the file it leaves behind and the values it reads
 * back. The first test parses the appended lines and brackets their times between two clock
 * readings; the others cover the read-back value, the empty addresses and a file that cannot be
 * opened.
 */
#include "platform/printer_port_file.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/time_units.h"
#include "platform/local_time.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

TEST(PrinterPortFile, EachControlWriteAppendsATimedLine) {
  ScratchFolder folder;
  const std::string path = folder.file("lpt");
  // Text already in the file has to survive, which shows that the port appends and does not
  // truncate.
  write_file(path, "earlier\r\n");
  {
    PrinterPortFile port(path);
    const int64_t before = system_now_us();
    port.port_out(0x37A, 0x01);
    port.port_out(0x37A, 0x00);
    port.port_out(0x378, 0x55);  // not the control register: nothing written
    const int64_t after = system_now_us();

    const std::string text = read_file(path);
    ASSERT_EQ(text.substr(0, 9), "earlier\r\n");
    std::string rest = text.substr(9);
    for (const unsigned expected : {0x01u, 0x00u}) {
      long long seconds = 0;
      char micros[8] = {}, end[3] = {};
      unsigned value = 0;
      int length = 0;
      // Four conversions are counted; %n stores the length consumed but adds nothing to the count.
      ASSERT_EQ(std::sscanf(rest.c_str(), "%lld.%6[0-9] %2x%2[\r\n]%n", &seconds, micros, &value,
                            end, &length),
                4)
          << rest;
      EXPECT_EQ(std::string(micros).size(), 6u);
      // The last five characters are compared as text because %2x would also accept a value
      // without its leading zero.
      EXPECT_EQ(rest.substr(static_cast<size_t>(length) - 5, 5), expected ? " 01\r\n" : " 00\r\n");
      EXPECT_EQ(value, expected);
      // For example, "12.000345" gives 12 * 1000000 + 345 = 12000345.
      const int64_t at = seconds * kMicrosPerSecond + std::stoll(micros);
      EXPECT_GE(at, before);
      EXPECT_LE(at, after);
      rest = rest.substr(static_cast<size_t>(length));
    }
    // Nothing may be left after two lines; a line for the write to 0x378 would show up here.
    EXPECT_EQ(rest, "");
  }
}

TEST(PrinterPortFile, ControlReadsBackWithHighBitsSetOtherPortsAreEmpty) {
  ScratchFolder folder;
  PrinterPortFile port(folder.file("lpt"));
  port.port_out(0x37A, 0x01);
  EXPECT_EQ(port.port_in(0x37A), 0xE1);
  port.port_out(0x37A, 0x00);
  // A written zero reads 0xE0, which stays distinct from the 0xFF of an absent port.
  EXPECT_EQ(port.port_in(0x37A), 0xE0);
  for (const uint16_t address : {0x378, 0x379, 0x3BE, 0x3BC, 0x000}) {
    EXPECT_EQ(port.port_in(address), 0xFF) << std::hex << address;
  }
}

TEST(PrinterPortFile, NoFileNoPort) {
  ScratchFolder folder;
  // Opening creates a missing file but not a missing folder, so this open fails.
  PrinterPortFile port(folder.file("missing/lpt"));
  port.port_out(0x37A, 0x01);
  EXPECT_EQ(port.port_in(0x37A), 0xFF);
}

}  // namespace
}  // namespace chronex
