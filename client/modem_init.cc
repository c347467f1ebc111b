#include "client/modem_init.h"

#include <cstdio>

namespace chronex {
namespace {

bool printable(char c) { return c >= 0x20 && c <= 0x7E; }

// The value as it can be shown on a terminal: anything else than printable
// ASCII as \xHH, so that the message itself cannot drive the terminal.
std::string quoted(std::string_view value) {
  std::string text = "\"";
  for (const char c : value) {
    if (printable(c)) {
      text += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
      text += escape;
    }
  }
  return text + "\"";
}

// What is wrong with `value`, or nothing.
std::string fault(std::string_view value) {
  for (const char c : value) {
    if (c == '\r' || c == '\n') return "it holds a line end, and only one command line is sent";
    if (!printable(c)) return "it holds a character that is not printable ASCII";
  }
  if (value.substr(0, 2) != "AT") return "a modem command starts with AT";
  if (value.size() > kModemInitLongest) {
    return "it is longer than " + std::to_string(kModemInitLongest) + " characters";
  }
  return "";
}

}  // namespace

Status check_modem_init(std::string_view value) {
  const std::string why = value.empty() ? "" : fault(value);
  if (why.empty()) return ok_status();
  return Failure{std::string(kModemInitVariable) + "=" + quoted(value) +
                 " is not sent to the modem: " + why +
                 "; give one command line of printable characters that starts with AT, " +
                 "or leave it unset"};
}

}  // namespace chronex
