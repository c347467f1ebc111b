// CHRONEX_CALL_SECONDS: the longest a call may last, counted from the
// connection. With pulses on, a call goes on for as long as the service
// sends; a site that wants calls of ten minutes, to teach chrony its
// clock's frequency, and no longer, sets it. When the time is up the call
// hangs up as it does when the service falls silent, having lost nothing,
// and its summary says why it ended.
//
// The value is checked before anything is opened or sent, like the other
// variables: a typing error must not turn into a call of another length.
#ifndef CHRONEX_CLIENT_CALL_LENGTH_H_
#define CHRONEX_CLIENT_CALL_LENGTH_H_

#include <cstdint>
#include <string_view>

#include "common/result.h"

namespace chronex {

inline constexpr char kCallSecondsVariable[] = "CHRONEX_CALL_SECONDS";

// The longest limit taken: a day.
inline constexpr int64_t kLongestCallSeconds = 86'400;

// Reads a value of CHRONEX_CALL_SECONDS: the seconds a call may last, a
// whole number from 1 to kLongestCallSeconds, or 0 (no limit) for an empty
// value. Fails with what refuses the value, for the run's summary: the
// variable, the value, the reason and what to give instead.
[[nodiscard]] Result<int64_t> call_seconds(std::string_view value);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CALL_LENGTH_H_
