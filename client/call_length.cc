#include "client/call_length.h"

namespace chronex {

std::string call_seconds_fault(std::string_view value, int64_t* seconds) {
  *seconds = 0;
  if (value.empty()) return "";
  int64_t number = 0;
  bool digits_only = true;
  for (const char c : value) {
    if (c < '0' || c > '9') {
      digits_only = false;
      break;
    }
    number = number * 10 + (c - '0');
    if (number > kLongestCallSeconds) break;
  }
  if (digits_only && number >= 1 && number <= kLongestCallSeconds) {
    *seconds = number;
    return "";
  }
  std::string shown;
  for (const char c : value.substr(0, 40)) shown += c >= 0x20 && c <= 0x7E ? c : '?';
  return std::string(kCallSecondsVariable) + "=\"" + shown + "\" is no length of a call: give " +
         "a whole number of seconds from 1 to " + std::to_string(kLongestCallSeconds) +
         ", or leave it unset";
}

}  // namespace chronex
