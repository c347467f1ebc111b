// A printer port at 0x378 that writes its strobe into a file, so that the
// client's pulses can be seen and counted without a parallel port.
//
// Each write to the control register 0x37A appends a line
// "SECONDS.MICROSECONDS VALUE": the Unix time of the write and the value as
// two hex digits. A read of 0x37A gives the last value written with the three
// high bits set (0xE0 | value), as the unused bits of a real control register
// read back. Every other address reads 0xFF. When the file cannot be opened
// for appending, no port is there at all. It is opened at the port's first
// use, so that a run stopped before it touches the port creates nothing.
#ifndef CHRONEX_PLATFORM_PRINTER_PORT_FILE_H_
#define CHRONEX_PLATFORM_PRINTER_PORT_FILE_H_

#include <string>

#include "common/file_owners.h"
#include "common/reasons.h"
#include "platform/printer_ports.h"

namespace chronex {

// The control register of the port a printer-port file stands for.
inline constexpr uint16_t kFilePortControl = 0x37A;

class PrinterPortFile : public IoPorts {
 public:
  // A file that cannot be opened or written is reported to `reasons`, when
  // there is one, as the port is used.
  explicit PrinterPortFile(const std::string& path, Reasons* reasons = nullptr);
  PrinterPortFile(const PrinterPortFile&) = delete;
  PrinterPortFile& operator=(const PrinterPortFile&) = delete;

  [[nodiscard]] uint8_t port_in(uint16_t address) override;
  void port_out(uint16_t address, uint8_t value) override;

 private:
  void report(const char* what, int error);
  // Opens the file at the first call; false when it cannot be.
  [[nodiscard]] bool opened();

  std::string path_;
  Reasons* reasons_;
  bool open_tried_ = false;
  UniqueFd fd_;
  int open_error_ = 0;      // errno of the failed open
  uint8_t control_ = 0x00;  // the last value written to the control register
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_PRINTER_PORT_FILE_H_
