/*
 * Formats printf-style text for the Console, makes received bytes visible, and ends a run by
 * exception. The variadic functions each open a va_list and hand it to say or write, where vformat
 * turns it into a string. shown and shown_in_one_line share one loop and differ only in whether
 * CR, LF and TAB pass unchanged. abnormal_end leaves through end_program, so both set outcome.why
 * before ProgramEnd is thrown.
 */
#include "client/console_output.h"

#include <cstdarg>
#include <cstdio>

#include "client/exit_status.h"
#include "common/text_format.h"

namespace chronex {

namespace {

void say(Console& console, Severity severity, const char* format, va_list args) {
  console.console_report(severity, vformat(format, args));
}

void write(Console& console, const char* format, va_list args) {
  const std::string text = vformat(format, args);
  // Text that formats to nothing makes no console call.
  if (!text.empty()) console.console_write(text);
}

}  // namespace

void print(Console& console, const char* format, ...) {
  va_list args;
  va_start(args, format);
  write(console, format, args);
  va_end(args);
}

void report(Console& console, Severity severity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  say(console, severity, format, args);
  va_end(args);
}

void reason(Console& console, const char* format, ...) {
  va_list args;
  va_start(args, format);
  say(console, Severity::kError, format, args);
  va_end(args);
}

void time_code_reason(Console& console, const Configuration& config, const char* not_done,
                      const TimeCodeVerdict& verdict) {
  // Only the missing time code is passed over; with hs at 0 any other fault is still reported.
  if (config.hs == 0 && verdict.fault == TimeCodeFault::kNoTimeCode) return;
  reason(console, "%s: %s", not_done, verdict.reason.c_str());
}

namespace {

std::string shown_with(const char* received, bool keep_line_breaks) {
  std::string text;
  for (const char* p = received; *p != '\0'; ++p) {
    // Unsigned, because in a signed char 0x9B is negative and would fail the c >= 0x80 test below.
    const unsigned char c = static_cast<unsigned char>(*p);
    const bool kept = keep_line_breaks && (c == '\r' || c == '\n' || c == '\t');
    if (kept || (c >= 0x20 && c < 0x7F)) {
      text += static_cast<char>(c);
    } else {
      // The service's lines hold seven-bit characters, but chronex.cfg's
      // line 1 may hold any byte: one with the eighth bit set is "M-" and
      // its seven-bit self, so that 0x9B (a terminal's CSI) is "M-^[".
      if (c >= 0x80) text += "M-";
      const unsigned char low = c & 0x7F;
      if (low == 0x7F) {
        text += "^?";
      } else if (low < 0x20) {
        text += '^';
        // '@' is 0x40, so ESC, 0x1B, becomes 0x5B, which is '['.
        text += static_cast<char>(low + '@');
      } else {
        text += static_cast<char>(low);
      }
    }
  }
  return text;
}

}  // namespace

std::string shown(const char* received) { return shown_with(received, true); }

std::string shown_in_one_line(const char* received) { return shown_with(received, false); }

void end_program(Outcome& outcome, int status, const std::string& why) {
  outcome.why = why;
  throw ProgramEnd{status};
}

void abnormal_end(Console& console, Outcome& outcome, const std::string& why) {
  // Must come before end_program, which does not return.
  console.console_report_line(Severity::kError, "Abnormal program termination\r\n");
  end_program(outcome, kExitFatal, why);
}

}  // namespace chronex
