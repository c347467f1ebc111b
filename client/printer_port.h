// The printer-port second pulse: finding the port before dialing, and the
// short negative pulse on pin 1 (strobe) of the printer connector at every
// good line, for equipment that takes the service's seconds from it.
#ifndef CHRONEX_CLIENT_PRINTER_PORT_H_
#define CHRONEX_CLIENT_PRINTER_PORT_H_

#include <cstdint>

#include "common/result.h"
#include "machine/io_ports.h"

namespace chronex {

// Looks for a printer port's control register at 0x37A, then 0x3BE, and
// returns the first that reads back the strobe bit, left at rest; the
// failure's words are standard output's when neither answers.
[[nodiscard]] Result<uint16_t> probe_printer_port(IoPorts& ports);

// One pulse on the strobe line of the port whose control register is
// `control`.
void pulse_lpt(IoPorts& ports, uint16_t control);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_PRINTER_PORT_H_
