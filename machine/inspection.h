// Looking at the machine before a site's first call (chronex --check): what
// stands behind each role a call would use, in plain words, and whether the
// call could use it. Looking uses nothing: no byte is sent, no clock set,
// no printer port written, no sample fed. What a call does first anyway
// (lock the serial device, set it up, read the clocks) the check does
// through the roles themselves.
#ifndef CHRONEX_MACHINE_INSPECTION_H_
#define CHRONEX_MACHINE_INSPECTION_H_

#include <cstdint>
#include <string>

namespace chronex {

// What was found behind one role.
struct Finding {
  std::string what;  // what stands there, in plain words; never empty
  // Why a call could not use it, and what to change; empty when it could.
  std::string problem;
  // What a call can live with but the site should know; empty: nothing.
  std::string caution;
  // A device that nobody may use as a modem (a console): the check leaves
  // it alone too, not even opening it.
  bool hands_off = false;
};

class Inspection {
 public:
  virtual ~Inspection() = default;
  // The device behind `port` (kCom1, kCom2), without opening it: which it
  // is, how it was chosen, what kind of device, and whether it is one a
  // call must not use (missing, not a terminal, the system's console).
  [[nodiscard]] virtual Finding inspect_serial(int port) = 0;
  // Whether the DOS clock (`cmos` false) or the CMOS clock could be set,
  // without setting it.
  [[nodiscard]] virtual Finding inspect_clock_setting(bool cmos) = 0;
  // What stands behind the printer ports a call looks for (at 0x378 and
  // 0x3BC), and whether one could be opened; nothing is written to them.
  [[nodiscard]] virtual Finding inspect_printer_ports() = 0;
  // The reference-clock feed, when there is one, and whether a sample could
  // be delivered to it now; none is sent.
  [[nodiscard]] virtual Finding inspect_refclock() = 0;
};

}  // namespace chronex

#endif  // CHRONEX_MACHINE_INSPECTION_H_
