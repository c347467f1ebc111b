/*
 * Turns one clock sample into chronyd's record and sends it as a single datagram, reporting
 * failure through the returned Status.
 */
#include "platform/sock_refclock.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

#include "common/time_units.h"

namespace chronex {

SockSample sock_sample_of(const ClockSample& sample) {
  SockSample record;
  record.tv_sec = sample.arrival_ns / kNanosPerSecond;
  record.tv_usec = sample.arrival_ns % kNanosPerSecond / kNanosPerMicro;
  // The whole seconds are subtracted first, as integers, so the fraction keeps its precision: an
  // arrival at 100.25 s for second 100 gives 0 - 0.25 = -0.25.
  record.offset =
      static_cast<double>(sample.utc_second - record.tv_sec) - micros_as_seconds(record.tv_usec);
  return record;
}

Status SockRefclock::send(const ClockSample& sample) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An equal length is refused too, since the copy below includes the closing NUL.
  if (path_.size() >= sizeof address.sun_path) {
    return Failure{"sock:" + path_ + ": the path is too long for a socket"};
  }
  std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
  if (!fd_) fd_.reset(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  const SockSample record = sock_sample_of(sample);
  if (!fd_ || sendto(fd_.get(), &record, sizeof record, MSG_DONTWAIT | MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    const int error = errno;
    return Failure{"sock:" + path_ + ": " + std::strerror(error), error};
  }
  return ok_status();
}

}  // namespace chronex
