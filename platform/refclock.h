// The reference-clock feed of the Linux PC: where chronex hands its samples
// to a time daemon, as CHRONEX_REFCLOCK names it.
//
//   sock:PATH  chrony's SOCK reference clock: one datagram per sample to the
//              Unix datagram socket that chronyd created at PATH
//              (sock_refclock.h)
//   shm:N      the NTP shared-memory reference clock, unit N of 0 to 255,
//              that chrony, ntpd and gpsd's tools share (shm_refclock.h)
//
// Unset or empty: no feed. Any other value is refused before the call
// starts, so a typing error cannot pass as a working feed.
#ifndef CHRONEX_PLATFORM_REFCLOCK_H_
#define CHRONEX_PLATFORM_REFCLOCK_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/reasons.h"
#include "common/result.h"
#include "machine/reference_clock.h"

namespace chronex {

struct RefclockTarget {
  enum class Kind { kSock, kShm };
  Kind kind = Kind::kSock;
  std::string path;  // kSock
  int unit = 0;      // kShm

  // As the user wrote it: "sock:/run/chrony/chronex.sock", "shm:2".
  [[nodiscard]] std::string name() const;
};

// The forms parse_refclock accepts, for messages.
inline constexpr char kRefclockForms[] =
    "sock:PATH (chrony's SOCK reference clock) or shm:N (the NTP shared-memory "
    "reference clock, unit N from 0 to 255)";

// Reads a CHRONEX_REFCLOCK value: the feed it names, or none for an empty
// value. Fails for a value that names no feed, or a feed that cannot work (a
// socket path too long for a socket's address), with words that follow the
// value in a message ("names no reference clock; use ...").
[[nodiscard]] Result<std::optional<RefclockTarget>> parse_refclock(std::string_view value);

class RefclockFeed {
 public:
  virtual ~RefclockFeed() = default;
  // Delivers one sample. Fails with the feed's name and the system's
  // reason.
  [[nodiscard]] virtual Status send(const ClockSample& sample) = 0;
};

// The feed `target` names; its warnings go to `reasons`, when there is one.
[[nodiscard]] std::unique_ptr<RefclockFeed> make_refclock_feed(const RefclockTarget& target,
                                                               Reasons* reasons = nullptr);

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_REFCLOCK_H_
