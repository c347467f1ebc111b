// A failed system call as a Failure, in the words of a message: what could
// not be done, then the system's reason ("cannot read the RTC /dev/rtc0:
// Permission denied"), and the errno for a caller that tells one failure
// from another.
#ifndef CHRONEX_PLATFORM_SYSTEM_FAILURE_H_
#define CHRONEX_PLATFORM_SYSTEM_FAILURE_H_

#include <cstring>
#include <string>

#include "common/result.h"

namespace chronex {

[[nodiscard]] inline Failure system_failure(const std::string& what, int error) {
  return Failure{what + ": " + std::strerror(error), error};
}

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_SYSTEM_FAILURE_H_
