// The printer ports of the Linux PC play the I/O ports role
// (machine/io_ports.h), reached by I/O port address as the client reaches
// them on a PC. An address with nothing behind it reads 0xFF, as an empty
// I/O address does on a PC bus, and writes to it go nowhere.
#ifndef CHRONEX_PLATFORM_PRINTER_PORTS_H_
#define CHRONEX_PLATFORM_PRINTER_PORTS_H_

#include <cstdint>

#include "machine/io_ports.h"

namespace chronex {

// What an I/O address with nothing behind it reads.
inline constexpr uint8_t kNoDevice = 0xFF;

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_PRINTER_PORTS_H_
