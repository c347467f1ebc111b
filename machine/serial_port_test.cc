// The speed a BIOS parameter byte chooses: its three high bits alone.
#include "machine/serial_port.h"

#include <gtest/gtest.h>

#include <ios>

namespace chronex {
namespace {

TEST(BitRate, TakenFromTheThreeHighBitsOfTheParameterByte) {
  const struct {
    uint8_t params;
    int rate;
  } cases[] = {
      {kSerial1200, 1200}, {kSerial300, 300}, {0x03, 110},  {0x23, 150}, {0x63, 600},
      {0xA3, 2400},        {0xC3, 4800},      {0xE3, 9600}, {0x9F, 1200}};  // the low bits (word
                                                                            // length, parity, stop
                                                                            // bits) play no part
  for (const auto& c : cases) EXPECT_EQ(bit_rate(c.params), c.rate) << std::hex << int{c.params};
}

}  // namespace
}  // namespace chronex
