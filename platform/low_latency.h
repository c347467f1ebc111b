// Low latency on a real serial port, for the on-time character's arrival
// time, and the port's own settings back when the call is done.
//
// A 16550 UART keeps a lone received byte in its FIFO until its trigger
// level is reached or a time-out of about four character times has passed
// (33 ms at 1200 bit/s); the on-time character ends a line and is followed
// by a second of silence, so it waits for the time-out. Linux can lower the
// trigger level to 1 through the port's rx_trig_bytes in sysfs, and the
// driver can be asked to push received bytes up at once (ASYNC_LOW_LATENCY).
// A USB serial adapter holds received bytes for its latency timer instead
// (16 ms by default on the common FTDI chips); where the driver offers it as
// latency_timer in sysfs, it goes to 1 ms for the call.
//
// Devices without any of these (pseudo-terminals, many USB adapters)
// refuse; that only costs accuracy and is not an error. Whatever was
// changed is put back as it was found when the port is released, so the
// next program on the port finds it as the system left it. A setting whose
// old value cannot be read is not changed, as it could not be put back.
#ifndef CHRONEX_PLATFORM_LOW_LATENCY_H_
#define CHRONEX_PLATFORM_LOW_LATENCY_H_

#include <string>

namespace chronex {

class LowLatency {
 public:
  // `sysfs` is where sysfs is mounted; tests give a fake tree.
  explicit LowLatency(std::string sysfs = "/sys") : sysfs_(std::move(sysfs)) {}

  // Asks for low latency on the open device `fd`, opened from `path`, noting
  // what it had. Asking again before a restore changes nothing more.
  void engage(int fd, const std::string& path);

  // Puts back what engage changed; `fd` must still be the open device.
  void restore(int fd);

 private:
  // A sysfs attribute that was changed, and the text it held before.
  struct Changed {
    std::string path;  // empty: nothing changed
    std::string original;
  };

  // Writes `value` to the attribute at `path` when it holds something else
  // and its old text could be read; records the change.
  [[nodiscard]] static Changed change(const std::string& path, const char* value);
  static void put_back(Changed& changed);

  std::string sysfs_;
  bool engaged_ = false;
  bool low_latency_set_ = false;  // the driver's flag was clear, and we set it
  Changed trigger_;               // rx_trig_bytes
  Changed latency_timer_;         // a USB adapter's latency_timer
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_LOW_LATENCY_H_
