// The modem's answer to the dial command, read far enough to tell whether
// the connection has error correction, and the warning when it has.
//
// The written reading stops at the letter that tells the result: the "T" of
// CONNECT, the "Y" of BUSY, the first "R" of NO CARRIER and ERROR. A modem
// bought today needs two things more. It may report the connection on lines
// of its own before the result ("PROTOCOL: LAP-M", "COMPRESSION: V.42BIS",
// "CARRIER 1200", or the standard's "+ER: LAPM"); the written reading stops
// at their "R" and takes the call for failed. And its CONNECT line goes on
// after the "T" with the speed and the error correction in use ("CONNECT
// 1200/ARQ"). So report lines are read whole and passed over, and a
// CONNECT line is read to its end; what came after its "T" is handed to the
// next read (ModemLine::unread), which takes it in as it always has, so the
// service's first line shows as before.
//
// Error correction and compression make the modem pass the service's
// characters on in blocks, after its own buffering and repeats: every
// on-time character then comes late by an amount that changes from line to
// line. chronex cannot undo that, so it says so, once per call, and the
// call goes on.
#ifndef CHRONEX_CLIENT_DIAL_RESULT_H_
#define CHRONEX_CLIENT_DIAL_RESULT_H_

#include <string>
#include <string_view>
#include <vector>

#include "client/modem_line.h"
#include "machine/console.h"

namespace chronex {

// Reads the result into `answer` (`size` bytes) as read_line does, up to its
// letter, within `wait_periods`, and passes over report lines before it.
// Every whole line read (the reports and the CONNECT line), without its line
// end, is appended to `lines`. Returns the result's character count, or 0
// when no result came.
[[nodiscard]] int read_dial_result(ModemLine& modem, char* answer, int size, int wait_periods,
                                   std::vector<std::string>* lines);

// Whether one line the modem sent while connecting shows error correction
// or compression: a CONNECT line with a word ARQ, REL, LAPM, MNP, V42 (and
// V42BIS), V44, ALT or EC, however set apart ("/ARQ", " LAPM", "/V.42",
// " / ARQ"), or with a speed other than 1200 or 300 (a negotiated link); a CARRIER line with such a
// speed; a PROTOCOL: or COMPRESSION: line, or the standard's +ER: or +DR:, that names anything but
// NONE.
[[nodiscard]] bool shows_error_correction(std::string_view line);

// The warning on standard error when one of `lines` shows error correction.
void warn_of_error_correction(Console& console, const std::vector<std::string>& lines);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_DIAL_RESULT_H_
