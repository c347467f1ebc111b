// chrony's SOCK reference clock: one Unix datagram per sample, sent to the
// socket that chronyd created at the path its `refclock SOCK` line names.
//
// The datagram is the sample record chronyd reads, in the native layout of
// 64-bit Linux (40 bytes): the arrival time as a timeval, the offset of the
// true time from it, a pulse flag and a leap indicator (both 0 here), four
// bytes of padding and the magic number that tells chronyd it is a sample.
//
// Every datagram goes out with its own sendto, so a chronyd that restarts
// and makes its socket anew gets the next sample; and none waits for a
// daemon that does not read (a full socket refuses the sample instead).
#ifndef CHRONEX_PLATFORM_SOCK_REFCLOCK_H_
#define CHRONEX_PLATFORM_SOCK_REFCLOCK_H_

#include <cstdint>
#include <string>

#include "common/file_owners.h"
#include "platform/refclock.h"

namespace chronex {

// The sample record of chrony's SOCK reference clock.
struct SockSample {
  int64_t tv_sec = 0;   // arrival, seconds since 1970 (system clock)
  int64_t tv_usec = 0;  // and microseconds
  double offset = 0;    // seconds; the true time is tv + offset
  int32_t pulse = 0;    // 0: a time sample, not a bare pulse
  int32_t leap = 0;     // 0: no leap second announced
  int32_t padding = 0;
  int32_t magic = kMagic;

  static constexpr int32_t kMagic = 0x534f434b;  // "SOCK"
};
static_assert(sizeof(SockSample) == 40, "chronyd reads 40-byte samples on 64-bit Linux");

// The record for `sample`: the arrival to the microsecond, the offset from
// that microsecond to the service's second.
[[nodiscard]] SockSample sock_sample_of(const ClockSample& sample);

class SockRefclock : public RefclockFeed {
 public:
  explicit SockRefclock(std::string path) : path_(std::move(path)) {}
  SockRefclock(const SockRefclock&) = delete;
  SockRefclock& operator=(const SockRefclock&) = delete;

  [[nodiscard]] Status send(const ClockSample& sample) override;

 private:
  std::string path_;
  UniqueFd fd_;  // opened at the first sample
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_SOCK_REFCLOCK_H_
