/*
 * Answers a first argument that asks for the help text or the version, and compares a first
 * argument with an option the caller names. Both functions take a null pointer as no argument and
 * match the whole string, so a longer or shortened spelling is no match.
 */
#include "client/usage.h"

#include <cstring>

#include "common/package_version.h"

namespace chronex {

namespace {

// The compiler joins the pieces into one string, so each needs its own line end, and the doubled
// backslash in the modem example prints as a single one.
const char kUsage[] =
    "Usage: chronex [-d | --check | --status | --help | --version]\n"
    "\n"
    "Makes one call to the dial-up time service: dials it through the modem\n"
    "(or lets you dial by hand), sets the computer's clock and the CMOS clock\n"
    "to local time, reports and logs how far they were off, and hangs up.\n"
    "\n"
    "  -d         print the configuration before the call\n"
    "  --check    check everything a call would use, and dial nothing\n"
    "  --status   show the last call and the last offsets logged\n"
    "  -h, --help print this text; --version prints the version\n"
    "\n"
    "Files in the current folder: chronex.cfg (settings, written by chroncfg),\n"
    "chronex.dif (one line of differences appended per call), chronex.state\n"
    "(the last call and the offsets logged, rewritten by every call).\n"
    "\n"
    "Environment: CHRONEX_COM1, CHRONEX_COM2 (serial devices), CHRONEX_CLOCK\n"
    "(a clock file instead of the system clock and RTC), CHRONEX_LPT (a\n"
    "printer-port file), CHRONEX_LOCKDIR (folder of the serial device's lock\n"
    "file, default /run/lock), CHRONEX_ADJTIME (whether the RTC keeps UTC,\n"
    "default /etc/adjtime), CHRONEX_REFCLOCK (sock:PATH or shm:N, samples for\n"
    "chrony), CHRONEX_MODEM_INIT (one modem command of your own, sent before\n"
    "the dial, such as AT&F&C1&D2\\N0%C0), CHRONEX_CALL_SECONDS (the longest\n"
    "a call may last from the connection), TZ.\n"
    "\n"
    "Read more in chronex(8) and the README.\n";

}  // namespace

bool asks_for(const char* first, const char* option) {
  // The null test must come first, because strcmp may not be given a null pointer.
  return first != nullptr && std::strcmp(first, option) == 0;
}

std::optional<std::string> self_description(const char* first) {
  if (first == nullptr) return std::nullopt;
  if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) return kUsage;
  if (std::strcmp(first, "--version") == 0) {
    return version_line("chronex");
  }
  // Options such as -d, --check and --status end here too, just as an unknown argument does.
  return std::nullopt;
}

}  // namespace chronex
