// The time-difference log: one line a call appended to chronex.dif.
#ifndef CHRONEX_CLIENT_DIFFERENCE_LOG_H_
#define CHRONEX_CLIENT_DIFFERENCE_LOG_H_

#include "client/client.h"
#include "client/time_code_check.h"

namespace chronex {

// Reads both clocks, then appends the log line's local time and the two
// clocks' offsets from it to the open chronex.dif (config.diffile). The time
// code, judged in `verdict`, must be usable; otherwise nothing is written. A
// line that could not be written is reported and marked in client.outcome.
void log_difference(Client& client, const TimeCodeVerdict& verdict);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_DIFFERENCE_LOG_H_
