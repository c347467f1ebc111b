#include "platform/printer_port_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "common/time_units.h"
#include "platform/local_time.h"

namespace chronex {

PrinterPortFile::PrinterPortFile(const std::string& path, Reasons* reasons)
    : path_(path), reasons_(reasons) {}

bool PrinterPortFile::opened() {
  if (!open_tried_) {
    open_tried_ = true;
    fd_.reset(open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    open_error_ = fd_ ? 0 : errno;
  }
  if (!fd_) report("cannot open the printer-port file ", open_error_);
  return fd_.valid();
}

void PrinterPortFile::report(const char* what, int error) {
  report_error(reasons_, what + path_, error, Severity::kWarning);
}

uint8_t PrinterPortFile::port_in(uint16_t address) {
  if (!opened() || address != kFilePortControl) return kNoDevice;
  return 0xE0 | control_;
}

void PrinterPortFile::port_out(uint16_t address, uint8_t value) {
  if (!opened() || address != kFilePortControl) return;
  control_ = value;
  const int64_t now = system_now_us();
  char line[64];
  // One write of the whole line: with O_APPEND it lands at the end in one
  // piece. Our written files end their lines in CR LF.
  const int length = std::snprintf(line, sizeof line, "%" PRId64 ".%06" PRId64 " %02x\r\n",
                                   now / kMicrosPerSecond, now % kMicrosPerSecond, value);
  // A port write cannot fail on a PC; a lost line is all that can happen
  // here, and it is reported.
  if (write(fd_.get(), line, static_cast<size_t>(length)) != length) {
    const int error = errno;
    report("cannot write the printer-port file ", error);
  }
}

}  // namespace chronex
