// The NTP shared-memory reference clock: a System V segment, unit N at key
// 0x4e545030 + N, holding one sample that a time daemon (chrony, ntpd, gpsd's
// tools) polls.
//
// The segment is the 96-byte record these programs share. chronex writes it
// in mode 1: it marks the record invalid, counts up, writes the fields,
// counts up again and marks it valid, with barriers between, so a reader that
// sees the same count before and after its copy has a whole sample. The
// clock time stamp is the service's second, the receive time stamp the
// arrival on the system clock.
//
// chronex attaches to the unit's segment when it sends its first sample,
// creating it (96 bytes, mode 0600) when there is none. A segment of another
// size belongs to something else: it is left as it is and every sample is
// refused. A segment that anyone may write, or that belongs to another user
// than chronex's or root, is written but said to be on standard error: others
// could feed the time daemon through it.
#ifndef CHRONEX_PLATFORM_SHM_REFCLOCK_H_
#define CHRONEX_PLATFORM_SHM_REFCLOCK_H_

#include <sys/shm.h>

#include <cstdint>

#include "common/reasons.h"
#include "platform/refclock.h"

namespace chronex {

// The shared record, as 64-bit Linux lays it out.
struct ShmTime {
  int32_t mode;       // 1: the count/valid handshake
  int32_t count;      // up by one before and after each write
  int64_t clock_sec;  // the reference's time
  int32_t clock_usec;
  int64_t receive_sec;  // the system clock when it was taken
  int32_t receive_usec;
  int32_t leap;       // 0: no leap second announced
  int32_t precision;  // log2 of the sample's precision in seconds
  int32_t nsamples;
  int32_t valid;  // 1: a sample the reader has not taken yet
  uint32_t clock_nsec;
  uint32_t receive_nsec;
  int32_t dummy[8];
};
static_assert(sizeof(ShmTime) == 96, "the shared record is 96 bytes on 64-bit Linux");

inline constexpr int kShmKeyBase = 0x4e545030;  // "NTP0"
inline constexpr int32_t kShmPrecision = -10;   // about a millisecond

class ShmRefclock : public RefclockFeed {
 public:
  // The warning about a segment others may write goes to `reasons`, when
  // there is one.
  explicit ShmRefclock(int unit, Reasons* reasons = nullptr) : unit_(unit), reasons_(reasons) {}
  ~ShmRefclock() override;
  ShmRefclock(const ShmRefclock&) = delete;
  ShmRefclock& operator=(const ShmRefclock&) = delete;

  [[nodiscard]] Status send(const ClockSample& sample) override;

 private:
  // Attaches to the unit's segment, creating it if need be.
  [[nodiscard]] Status attach();

  // Says so when others than us and root may write the segment.
  void warn_if_open_to_others(const shmid_ds& status);

  int unit_;
  Reasons* reasons_;
  volatile ShmTime* shared_ = nullptr;
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_SHM_REFCLOCK_H_
