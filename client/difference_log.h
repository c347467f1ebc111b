// The time-difference log: one line a call appended to chronex.dif.
#ifndef CHRONEX_CLIENT_DIFFERENCE_LOG_H_
#define CHRONEX_CLIENT_DIFFERENCE_LOG_H_

#include "client/client.h"

namespace chronex {

// Reads both clocks, then appends the line's local time and the two clocks'
// offsets from it to the open chronex.dif (config.diffile).
void log_difference(Client& client, const char* line);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_DIFFERENCE_LOG_H_
