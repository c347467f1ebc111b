// The printer-port second pulse: finding the port before dialing, and the
// short negative pulse on pin 1 (strobe) of the printer connector at every
// good line, for equipment that takes the service's seconds from it.
#ifndef CHRONEX_CLIENT_PRINTER_PORT_H_
#define CHRONEX_CLIENT_PRINTER_PORT_H_

#include "client/client.h"

namespace chronex {

// Looks for a printer port's control register at 0x37A, then 0x3BE, and
// keeps the first that reads back the strobe bit in `lpadr`. When neither
// answers, says so and clears `lpt1`.
void probe_printer_port(Client& client);

// One pulse on the strobe line of the port at `lpadr`.
void pulse_lpt(Client& client);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_PRINTER_PORT_H_
