// A clock that nobody sets: for how long the run took, which the DOS clock
// cannot say once it is set.
#ifndef CHRONEX_MACHINE_STEADY_CLOCK_H_
#define CHRONEX_MACHINE_STEADY_CLOCK_H_

#include <cstdint>

namespace chronex {

class SteadyClock {
 public:
  virtual ~SteadyClock() = default;
  // Microseconds from an arbitrary start.
  [[nodiscard]] virtual int64_t steady_now_us() = 0;
};

}  // namespace chronex

#endif  // CHRONEX_MACHINE_STEADY_CLOCK_H_
