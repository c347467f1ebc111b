#include "platform/low_latency.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

#include "common/file_owners.h"

namespace chronex {
namespace {

// The text of a small sysfs attribute without its line end; empty when it
// cannot be read.
std::string read_attribute(const std::string& path) {
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return "";
  char text[64];
  const ssize_t n = read(fd.get(), text, sizeof text);
  if (n <= 0) return "";
  std::string value(text, static_cast<size_t>(n));
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

// True when the attribute took `value` whole.
bool write_attribute(const std::string& path, const std::string& value) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return false;
  const bool written =
      write(fd.get(), value.data(), value.size()) == static_cast<ssize_t>(value.size());
  // sysfs may refuse the value only as the file is closed.
  return fd.close().ok() && written;
}

}  // namespace

LowLatency::Changed LowLatency::change(const std::string& path, const char* value) {
  const std::string original = read_attribute(path);
  if (original.empty() || original == value || !write_attribute(path, value)) return {};
  return {path, original};
}

void LowLatency::put_back(Changed& changed) {
  if (!changed.path.empty()) write_attribute(changed.path, changed.original);
  changed = {};
}

void LowLatency::engage(int fd, const std::string& path) {
  if (engaged_) return;
  engaged_ = true;
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) == 0 && (serial.flags & ASYNC_LOW_LATENCY) == 0) {
    serial.flags |= ASYNC_LOW_LATENCY;
    low_latency_set_ = ioctl(fd, TIOCSSERIAL, &serial) == 0;
  }
  // sysfs names the device by its own name (/dev/modem may be a link to
  // /dev/ttyS1). The 8250 driver offers the trigger level on the tty; a USB
  // serial driver its latency timer on the port device behind it.
  std::error_code error;
  const std::string name = std::filesystem::canonical(path, error).filename().string();
  if (error || name.empty()) return;
  const std::string tty = sysfs_ + "/class/tty/" + name;
  trigger_ = change(tty + "/rx_trig_bytes", "1");
  latency_timer_ = change(tty + "/device/latency_timer", "1");
}

void LowLatency::restore(int fd) {
  if (!engaged_) return;
  engaged_ = false;
  serial_struct serial{};
  if (low_latency_set_ && ioctl(fd, TIOCGSERIAL, &serial) == 0) {
    serial.flags &= ~ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &serial);
  }
  low_latency_set_ = false;
  // After the flag: some USB drivers tie the latency timer to it and reset
  // the timer when the flag is cleared.
  put_back(trigger_);
  put_back(latency_timer_);
}

}  // namespace chronex
