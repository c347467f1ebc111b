#include "platform/stop_signals.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/line_settings.h"

namespace chronex {
namespace {

// Two serial ports, each with up to five lock files (device_lock.h).
// Everything the handler reads is in fixed storage: it may run between any
// two instructions of the program.
constexpr int kSlots = 2;
constexpr int kLockSlots = 2 * 5;

struct GuardedDevice {
  volatile sig_atomic_t fd = -1;
  termios given_back{};
};
GuardedDevice devices[kSlots];
char lock_files[kLockSlots][256];

// The summary line of a second signal, written whole before its length.
char insistent_line[512];
volatile sig_atomic_t insistent_length = 0;

volatile sig_atomic_t pending = 0;
volatile sig_atomic_t taken = 0;

// The user insists: undo what matters on the line, and end.
[[noreturn]] void end_at_once(int signal_number) {
  for (GuardedDevice& device : devices) {
    const int fd = device.fd;
    if (fd < 0) continue;
    const int dtr = TIOCM_DTR;
    ioctl(fd, TIOCMBIC, &dtr);
    give_back_settings(fd, device.given_back);
    close(fd);
  }
  for (const char* path : lock_files) {
    if (path[0] != '\0') unlink(path);
  }
  if (insistent_length > 0) {
    // The alarm's handler does nothing, but its arrival ends a write that
    // a stopped terminal holds up.
    alarm(1);
    const ssize_t written = write(STDERR_FILENO, insistent_line, insistent_length);
    (void)written;
  }
  _exit(128 + signal_number);
}

void on_alarm(int) {}

void on_stop_signal(int signal_number) {
  if (pending != 0 || taken != 0) end_at_once(signal_number);
  pending = signal_number;
}

}  // namespace

void install_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a blocked wait returns at once
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // nohup, and a shell starting a job in the background, leave SIGHUP and
    // SIGINT ignored on purpose: the run is not to end with the terminal or
    // on its ^C.
    struct sigaction inherited {};
    const bool keep_ignored = signal_number == SIGHUP || signal_number == SIGINT;
    if (keep_ignored && sigaction(signal_number, nullptr, &inherited) == 0 &&
        inherited.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(signal_number, &action, nullptr);
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction alarm_action {};
  alarm_action.sa_handler = on_alarm;
  sigemptyset(&alarm_action.sa_mask);
  sigaction(SIGALRM, &alarm_action, nullptr);  // no restart: the write returns
}

int stop_signal_pending() { return pending; }

int take_stop_signal() {
  const int signal_number = pending;
  if (signal_number != 0) {
    taken = signal_number;
    pending = 0;
  }
  return signal_number;
}

void guard_serial_device(int fd, const termios& given_back) {
  for (GuardedDevice& device : devices) {
    if (device.fd >= 0) continue;
    device.given_back = given_back;
    device.fd = fd;
    return;
  }
}

void unguard_serial_device(int fd) {
  for (GuardedDevice& device : devices) {
    if (device.fd == fd) device.fd = -1;
  }
}

void guard_lock_file(const std::string& path) {
  for (char* slot : lock_files) {
    if (slot[0] != '\0' || path.empty() || path.size() >= sizeof lock_files[0]) continue;
    // The first character last: the handler never sees half a name.
    std::memcpy(slot + 1, path.c_str() + 1, path.size());
    slot[0] = path[0];
    return;
  }
}

void arm_insistent_stop_line(const std::string& line) {
  insistent_length = 0;
  const size_t length = std::min(line.size(), sizeof insistent_line);
  std::memcpy(insistent_line, line.data(), length);
  insistent_length = static_cast<sig_atomic_t>(length);
}

void unguard_lock_file(const std::string& path) {
  for (char* slot : lock_files) {
    if (path == slot) slot[0] = '\0';
  }
}

}  // namespace chronex
