// The PC's I/O ports, as the client writes a printer port's registers
// directly.
#ifndef CHRONEX_MACHINE_IO_PORTS_H_
#define CHRONEX_MACHINE_IO_PORTS_H_

#include <cstdint>

namespace chronex {

class IoPorts {
 public:
  virtual ~IoPorts() = default;
  // An address with nothing behind it reads 0xFF.
  [[nodiscard]] virtual uint8_t port_in(uint16_t address) = 0;
  virtual void port_out(uint16_t address, uint8_t value) = 0;
};

}  // namespace chronex

#endif  // CHRONEX_MACHINE_IO_PORTS_H_
