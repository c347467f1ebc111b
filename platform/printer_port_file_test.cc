#include "platform/printer_port_file.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/local_time.h"
#include "platform/test_files.h"

namespace chronex {
namespace {

TEST(PrinterPortFile, EachControlWriteAppendsATimedLine) {
  ScratchFolder folder;
  const std::string path = folder.file("lpt");
  write_file(path, "earlier\r\n");
  {
    PrinterPortFile port(path);
    const int64_t before = system_now_us();
    port.out(0x37A, 0x01);
    port.out(0x37A, 0x00);
    port.out(0x378, 0x55);  // not the control register: nothing written
    const int64_t after = system_now_us();

    const std::string text = read_file(path);
    const std::regex line(R"((\d+)\.(\d{6}) ([0-9a-f]{2})\r\n)");
    ASSERT_EQ(text.substr(0, 9), "earlier\r\n");
    std::smatch m;
    std::string rest = text.substr(9);
    for (const char* value : {"01", "00"}) {
      ASSERT_TRUE(std::regex_search(rest, m, line, std::regex_constants::match_continuous)) << rest;
      EXPECT_EQ(m[3], value);
      const int64_t at = std::stoll(m[1]) * 1000000 + std::stoll(m[2]);
      EXPECT_GE(at, before);
      EXPECT_LE(at, after);
      rest = m.suffix();
    }
    EXPECT_EQ(rest, "");
  }
}

TEST(PrinterPortFile, ControlReadsBackWithHighBitsSetOtherPortsAreEmpty) {
  ScratchFolder folder;
  PrinterPortFile port(folder.file("lpt"));
  port.out(0x37A, 0x01);
  EXPECT_EQ(port.in(0x37A), 0xE1);
  port.out(0x37A, 0x00);
  EXPECT_EQ(port.in(0x37A), 0xE0);
  for (const uint16_t address : {0x378, 0x379, 0x3BE, 0x3BC, 0x000}) {
    EXPECT_EQ(port.in(address), 0xFF) << std::hex << address;
  }
}

TEST(PrinterPortFile, NoFileNoPort) {
  ScratchFolder folder;
  PrinterPortFile port(folder.file("missing/lpt"));
  port.out(0x37A, 0x01);
  EXPECT_EQ(port.in(0x37A), 0xFF);
}

}  // namespace
}  // namespace chronex
