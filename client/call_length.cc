/*
 * Turns the text of the variable into a checked number of seconds, or into a failure message that
 * quotes it.
 */
#include "client/call_length.h"

#include <string>

namespace chronex {

Result<int64_t> call_seconds(std::string_view value) {
  if (value.empty()) return int64_t{0};
  int64_t number = 0;
  bool digits_only = true;
  for (const char c : value) {
    if (c < '0' || c > '9') {
      digits_only = false;
      break;
    }
    number = number * 10 + (c - '0');
    // Stopping here keeps a long row of digits from overflowing; the range test below refuses it.
    if (number > kLongestCallSeconds) break;
  }
  if (digits_only && number >= 1 && number <= kLongestCallSeconds) return number;
  std::string shown;
  // Quotes at most 40 characters, with ? for those outside printable ASCII.
  for (const char c : value.substr(0, 40)) shown += c >= 0x20 && c <= 0x7E ? c : '?';
  return Failure{std::string(kCallSecondsVariable) + "=\"" + shown +
                 "\" is no length of a call: give a whole number of seconds from 1 to " +
                 std::to_string(kLongestCallSeconds) + ", or leave it unset"};
}

}  // namespace chronex
