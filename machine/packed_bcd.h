// Packed BCD, the CMOS clock's way of holding a number: two decimal digits,
// one in each half of a byte (0x47 is 47).
#ifndef CHRONEX_MACHINE_PACKED_BCD_H_
#define CHRONEX_MACHINE_PACKED_BCD_H_

#include <cstdint>

namespace chronex {

// 0 to 99 as packed BCD.
[[nodiscard]] inline constexpr uint8_t to_bcd(int value) {
  return static_cast<uint8_t>((value / 10) << 4 | value % 10);
}

// A byte's value taken digit by digit, as the client takes whatever the
// clock gives: a half above 9 counts as its binary value (0x1A is 20).
[[nodiscard]] inline constexpr int from_bcd(uint8_t bcd) { return (bcd >> 4) * 10 + (bcd & 0x0F); }

// A byte's value as a clock checks what it is given: false when either half
// is above 9, which makes the byte no number at all.
[[nodiscard]] inline constexpr bool decode_bcd(uint8_t bcd, int* value) {
  if ((bcd >> 4) > 9 || (bcd & 0x0F) > 9) return false;
  *value = from_bcd(bcd);
  return true;
}

}  // namespace chronex

#endif  // CHRONEX_MACHINE_PACKED_BCD_H_
