#include "platform/tty_line.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/time_units.h"
#include "platform/line_settings.h"
#include "platform/local_time.h"
#include "platform/stop_signals.h"
#include "platform/waiting.h"

namespace chronex {
namespace {

// The terminal speed of the bit rate a BIOS parameter byte chooses.
speed_t speed_of(uint8_t params) {
  switch (bit_rate(params)) {
    case 110:
      return B110;
    case 150:
      return B150;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    default:
      return B9600;
  }
}

// Polls `fd` for `events` until CLOCK_MONOTONIC reaches `deadline_us`;
// returns the events seen, 0 when the time ran out or, for a `stoppable`
// wait, a stop signal came: the client is to know at once, not after it.
short poll_until(int fd, short events, int64_t deadline_us, bool stoppable) {
  for (;;) {
    const int64_t left = deadline_us - monotonic_now_us();
    if (left <= 0 || (stoppable && stop_signal_pending() != 0)) return 0;
    pollfd p{fd, events, 0};
    const timespec timeout{static_cast<time_t>(left / kMicrosPerSecond),
                           static_cast<long>(left % kMicrosPerSecond * kNanosPerMicro)};
    const int n = ppoll(&p, 1, &timeout, nullptr);
    if (n > 0) return p.revents;
    if (n < 0 && errno != EINTR) return POLLERR;
  }
}

}  // namespace

TtyLine::~TtyLine() { release(); }

void TtyLine::open_device() {
  fd_.reset(open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  termios found{};
  have_found_ = fd_.valid() && tcgetattr(fd_.get(), &found) == 0;
  if (!have_found_) return;
  given_back_ = settings_to_give_back(found);
  guard_serial_device(fd_.get(), given_back_);
}

void TtyLine::close_device() {
  if (fd_.valid()) {
    low_latency_.restore(fd_.get());
    unguard_serial_device(fd_.get());
    fd_.reset();
  }
  claimed_ = false;
  have_found_ = false;
  hung_up_ = false;
  has_modem_lines_ = true;
  output_ = Output::kUnknown;
  head_ = tail_ = 0;
}

bool TtyLine::claim() {
  close_device();
  open_device();
  if (fd_.valid() && flock(fd_.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    close_device();
    return false;
  }
  // Ours now, and quiet at once: a port as the kernel sets it up echoes,
  // and a modem that talks (a RING) would hear itself until set-up.
  if (have_found_) tcsetattr(fd_.get(), TCSANOW, &given_back_);
  claimed_ = true;
  return true;
}

void TtyLine::release() {
  // The last bytes leave at the call's speed, before it changes.
  drain_output();
  if (fd_.valid() && have_found_) give_back_settings(fd_.get(), given_back_);
  close_device();
}

void TtyLine::drop_dtr(int64_t duration_us) {
  if (!fd_.valid() || !has_modem_lines_) return;
  // A modem that hangs up at once must first have had all that was sent.
  drain_output();
  const int dtr = TIOCM_DTR;
  if (ioctl(fd_.get(), TIOCMBIC, &dtr) != 0) return;
  sleep_until_us(monotonic_now_us() + duration_us);
  // The call is ended either way; but a modem that still sees DTR low takes
  // none of the commands that follow, so the user hears why.
  if (ioctl(fd_.get(), TIOCMBIS, &dtr) != 0) {
    report_error(reasons_, "cannot raise DTR again on " + label_, errno, Severity::kWarning);
  }
}

uint8_t TtyLine::init(uint8_t params) {
  init_result_ = ok_status();
  if (claimed_ && fd_.valid()) {
    hung_up_ = false;
    has_modem_lines_ = true;
    head_ = tail_ = 0;
  } else {
    // Opened afresh, also when the claim could not open it: the reason
    // below is this open's.
    close_device();
    open_device();
  }
  termios mode{};
  if (!fd_.valid() || tcgetattr(fd_.get(), &mode) != 0) {
    report_unusable(
        !fd_.valid() ? "cannot open the serial device " : "cannot use as a serial device ", errno);
    close_device();
    return 0x00;
  }
  cfmakeraw(&mode);
  // CLOCAL: a lost carrier is reported, it does not hang the device up under
  // us, so the escape and ATH still reach the modem. No flow control: the
  // BIOS had none.
  mode.c_cflag |= CLOCAL | CREAD;
  mode.c_cflag &= ~(CRTSCTS | CSTOPB);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  cfsetispeed(&mode, speed_of(params));
  cfsetospeed(&mode, speed_of(params));
  // Before the speed: below 2400 bit/s the 8250 driver lowers the trigger
  // level itself (and leaves it so), and the level the port had before is
  // what release puts back.
  low_latency_.engage(fd_.get(), path_);
  // A mode that did not take leaves the device as it was (echoing, mapping
  // line ends, at another speed): what came through it would not be the
  // service's bytes, so the device is given up as one that cannot be used.
  if (tcsetattr(fd_.get(), TCSANOW, &mode) != 0) {
    report_unusable("cannot set up the serial device ", errno);
    close_device();
    return 0x00;
  }
  return modem_status();
}

// Without this the user sees only a modem that shows no CTS, and checks the
// cables. The device is named by the variable that chose it, and a refused
// permission also names the group that may use the device and how to join it.
void TtyLine::report_unusable(const char* what, int error) {
  std::string text = what + label_ + ": " + std::strerror(error);
  struct stat device {};
  if (error == EACCES && stat(path_.c_str(), &device) == 0) {
    const group* owner = getgrgid(device.st_gid);
    const std::string name =
        owner != nullptr ? std::string(owner->gr_name) : std::to_string(device.st_gid);
    text += " (the device belongs to group " + name + "; to join it: usermod -a -G " + name +
            " USER, then log in again)";
  }
  if (reasons_ != nullptr) reasons_->report(text);
  init_result_ = Failure{text, error};
}

uint8_t TtyLine::modem_status(const short* woken_by) {
  if (!fd_.valid() || hung_up_) return 0x00;
  if (has_modem_lines_) {
    int lines = 0;
    if (ioctl(fd_.get(), TIOCMGET, &lines) == 0) {
      return ((lines & TIOCM_CTS) ? kModemCts : 0) | ((lines & TIOCM_DSR) ? kModemDsr : 0) |
             ((lines & TIOCM_CAR) ? kModemCarrier : 0);
    }
    // A device that went away (a USB adapter pulled out) has hung up.
    if (errno != ENOTTY && errno != EINVAL) {
      hung_up_ = true;
      return 0x00;
    }
    // Asked once: the status is read at every received byte, on time.
    has_modem_lines_ = false;
  }
  // No modem-control lines (a pseudo-terminal): the signals stand while the
  // other side is open. The wake-up that brought the byte already said
  // whether it still is; otherwise the device is asked.
  short events = 0;
  if (woken_by != nullptr) {
    events = *woken_by;
  } else {
    pollfd p{fd_.get(), 0, 0};
    if (poll(&p, 1, 0) == 1) events = p.revents;
  }
  if (events & (POLLHUP | POLLERR)) hung_up_ = true;
  return hung_up_ ? 0x00 : kModemCts | kModemDsr | kModemCarrier;
}

void TtyLine::take_queued() {
  if (head_ == tail_) head_ = tail_ = 0;
  const size_t room = sizeof received_ - tail_;
  const ssize_t n = read(fd_.get(), received_ + tail_, room);
  if (n > 0) {
    // The arrival time of a sample for a time daemon: taken at once.
    queued_system_ns_ = system_now_ns();
    queued_monotonic_ns_ = monotonic_now_ns();
    queued_to_the_brim_ = static_cast<size_t>(n) == room;
    tail_ += static_cast<size_t>(n);
  } else if (n == 0 || errno == EIO) {
    // A read of 0, or EIO, is the other side gone: the line has hung up.
    hung_up_ = true;
  }
}

void TtyLine::begin_read() {
  if (!fd_.valid()) return;
  // Of everything that arrived since the last read, only the last byte is
  // still in the holding register.
  bool any = head_ != tail_;
  uint8_t last = any ? received_[tail_ - 1] : 0;
  do {
    head_ = tail_ = 0;
    take_queued();
    if (tail_ > 0) {
      any = true;
      last = received_[tail_ - 1];
    }
  } while (tail_ == sizeof received_);
  head_ = tail_ = 0;
  if (any) received_[tail_++] = last;
}

bool TtyLine::wait_receive(SerialStatus* status) {
  const int64_t deadline = monotonic_now_us() + kWaitPeriodUs;
  short woken_by = 0;
  bool woken = false;  // by the device, in this wait
  while (fd_.valid() && head_ == tail_ && !hung_up_) {
    // What was sent leaves while the line is waited on anyway, not when
    // the next byte is to go out: that may be an on-time echo.
    drain_output();
    const short events = poll_until(fd_.get(), POLLIN, deadline, true);
    if (events == 0) break;
    woken_by = events;
    woken = true;
    if (events & POLLIN) take_queued();
    if (head_ == tail_ && (events & (POLLHUP | POLLERR))) hung_up_ = true;
  }
  status->line = fd_.valid() ? kLineTransmitterEmpty : 0;
  status->modem = modem_status(woken ? &woken_by : nullptr);
  if (head_ != tail_) {
    status->line |= kLineDataReady;
    return true;
  }
  // Nothing will come: sit out the rest of the wait period as a silent line.
  sleep_until_us(deadline);
  return false;
}

uint8_t TtyLine::receive() {
  if (head_ == tail_) return 0x00;
  const uint8_t byte = received_[head_++];
  arrival_ = {queued_system_ns_, queued_monotonic_ns_, head_ != tail_ || queued_to_the_brim_};
  return byte;
}

bool TtyLine::wait_transmit() {
  const int64_t deadline = monotonic_now_us() + kSendLimitUs;
  if (!fd_.valid()) {
    sleep_until_us(deadline);
    return false;
  }
  // A hung-up line still takes bytes, as a UART does with nothing attached.
  if (hung_up_) return true;
  // One byte at a time, as the 8250's transmitter takes them: the byte
  // before leaves first, at the line's own pace.
  drain_output();
  // A port's drained queue has room. A pseudo-terminal's room is what the
  // other side has not yet read, so it is asked, as a queue in an unknown
  // state is: within the send limit.
  if (output_ == Output::kEmpty && has_modem_lines_) return true;
  const short events = poll_until(fd_.get(), POLLOUT, deadline, false);
  if (events & (POLLHUP | POLLERR)) hung_up_ = true;
  return events != 0;
}

void TtyLine::send(uint8_t byte) {
  if (!fd_.valid()) return;
  if (write(fd_.get(), &byte, 1) < 0 && errno == EIO) hung_up_ = true;
  // It leaves at the line's own pace; the wait for that comes before the
  // next byte or when the line is next waited on, not here, where an
  // on-time echo has just gone out.
  output_ = Output::kPending;
}

// A drain cut short (a stop signal, a device gone) leaves the queue's
// state unknown: the next byte then waits for room, within the send limit.
void TtyLine::drain_output() {
  if (!fd_.valid() || output_ != Output::kPending) return;
  output_ = tcdrain(fd_.get()) == 0 ? Output::kEmpty : Output::kUnknown;
}

}  // namespace chronex
