// For tests of the log, the clock setting and the comparison: the verdict on
// a line as it stands after a steady run of lines, one a second, so that only
// the line itself decides whether its time code is usable.
#ifndef CHRONEX_CLIENT_TEST_VERDICT_H_
#define CHRONEX_CLIENT_TEST_VERDICT_H_

#include "client/time_code_check.h"

namespace chronex {

inline TimeCodeVerdict verdict_in_steady_run(const char* line) {
  TimeCodeVerdict verdict;
  if (!parse_time_code(line, &verdict.time)) {
    verdict.fault = TimeCodeFault::kNoTimeCode;
    verdict.reason = "no time code in the line";
  } else if (!in_range(verdict.time)) {
    verdict.fault = TimeCodeFault::kOutOfRange;
    verdict.reason = "time code out of range";
  } else {
    verdict.fault = TimeCodeFault::kNone;
  }
  return verdict;
}

}  // namespace chronex

#endif  // CHRONEX_CLIENT_TEST_VERDICT_H_
