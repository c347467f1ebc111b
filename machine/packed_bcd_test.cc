// Packed BCD both ways, and what each reader makes of a byte that is no
// number.
#include "machine/packed_bcd.h"

#include <gtest/gtest.h>

#include <ios>

namespace chronex {
namespace {

TEST(PackedBcd, HoldsTwoDecimalDigitsInAByte) {
  const struct {
    int value;
    uint8_t bcd;
  } cases[] = {{0, 0x00}, {9, 0x09}, {10, 0x10}, {19, 0x19}, {47, 0x47}, {88, 0x88}, {99, 0x99}};
  for (const auto& c : cases) {
    EXPECT_EQ(to_bcd(c.value), c.bcd) << c.value;
    EXPECT_EQ(from_bcd(c.bcd), c.value) << c.value;
    int decoded = -1;
    EXPECT_TRUE(decode_bcd(c.bcd, &decoded)) << c.value;
    EXPECT_EQ(decoded, c.value) << c.value;
  }
}

// A half above 9: the client takes it as it comes, a clock being set
// refuses it and leaves the value alone.
TEST(PackedBcd, AHalfAboveNineIsNoNumberToAClock) {
  const struct {
    uint8_t bcd;
    int taken;  // from_bcd
  } cases[] = {{0x1A, 20}, {0xA1, 101}, {0x5F, 65}, {0xFF, 165}};
  for (const auto& c : cases) {
    EXPECT_EQ(from_bcd(c.bcd), c.taken) << std::hex << int{c.bcd};
    int decoded = -1;
    EXPECT_FALSE(decode_bcd(c.bcd, &decoded)) << std::hex << int{c.bcd};
    EXPECT_EQ(decoded, -1) << std::hex << int{c.bcd};
  }
}

}  // namespace
}  // namespace chronex
