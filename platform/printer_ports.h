// The printer ports of the Linux PC, reached by I/O port address as the
// client reaches them on a PC. An address with nothing behind it reads 0xFF,
// as an empty I/O address does on a PC bus, and writes to it go nowhere.
#ifndef CHRONEX_PLATFORM_PRINTER_PORTS_H_
#define CHRONEX_PLATFORM_PRINTER_PORTS_H_

#include <cstdint>

namespace chronex {

class PrinterPorts {
 public:
  virtual ~PrinterPorts() = default;
  virtual uint8_t in(uint16_t address) = 0;
  virtual void out(uint16_t address, uint8_t value) = 0;
};

// What an I/O address with nothing behind it reads.
inline constexpr uint8_t kNoDevice = 0xFF;

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_PRINTER_PORTS_H_
