#include "platform/low_latency.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace chronex {

void ask_low_latency(int fd, const std::string& path) {
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) == 0) {
    serial.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &serial);
  }
  // The 8250 driver offers the trigger level under the device's own name
  // (/dev/modem may be a link to /dev/ttyS1).
  std::error_code error;
  const std::string name = std::filesystem::canonical(path, error).filename().string();
  if (error || name.empty()) return;
  const int trigger =
      open(("/sys/class/tty/" + name + "/rx_trig_bytes").c_str(), O_WRONLY | O_CLOEXEC);
  if (trigger < 0) return;
  if (write(trigger, "1", 1) < 0) {
    // Refused: the FIFO keeps its level.
  }
  close(trigger);
}

}  // namespace chronex
