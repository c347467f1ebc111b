// One call per line, and a clean end of it. Not services of the BIOS: what a
// multi-tasking machine asks of a program on a shared line.
#ifndef CHRONEX_MACHINE_LINE_OWNERSHIP_H_
#define CHRONEX_MACHINE_LINE_OWNERSHIP_H_

#include <cstdint>

#include "common/result.h"

namespace chronex {

// How long DTR is dropped to end a call: a modem hangs up after it has been
// low for a few tens of milliseconds; half a second is safe for any.
inline constexpr int64_t kDtrDropUs = 500'000;

// `port` is kCom1 or kCom2 (serial_port.h).
class LineOwnership {
 public:
  virtual ~LineOwnership() = default;

  // Takes the serial device behind `port` for this process alone, before it
  // is set up. Succeeds when it is ours (or nothing stands behind the port);
  // otherwise fails with words saying who holds it, such as "/dev/ttyS0 is
  // in use by process 1234".
  [[nodiscard]] virtual Status serial_lock(int port) = 0;

  // The run is done with `port`: the device gets its own settings back
  // (without local echo: nothing the modem still says goes back to it), is
  // closed so that DTR drops (a modem still on line hangs up), and its lock
  // is released. Harmless on a port never locked or set up.
  virtual void serial_release(int port) = 0;

  // Drops DTR for kDtrDropUs, then raises it again: a modem set to hang up
  // on DTR does so at once.
  virtual void serial_drop_dtr(int port) = 0;
};

}  // namespace chronex

#endif  // CHRONEX_MACHINE_LINE_OWNERSHIP_H_
