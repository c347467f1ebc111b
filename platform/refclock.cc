/*
 * Turns the text of a reference-clock setting into a target, and a target into the feed object
 * that delivers samples. Parsing checks only the form and limits of the value; it opens nothing.
 */
#include "platform/refclock.h"

#include <sys/un.h>

#include "platform/shm_refclock.h"
#include "platform/sock_refclock.h"

namespace chronex {

std::string RefclockTarget::name() const {
  return kind == Kind::kSock ? "sock:" + path : "shm:" + std::to_string(unit);
}

namespace {

Failure names_no_feed() {
  return Failure{"names no reference clock; use " + std::string(kRefclockForms) +
                 ", or leave it unset"};
}

}  // namespace

Result<std::optional<RefclockTarget>> parse_refclock(std::string_view value) {
  // An empty optional is a success meaning no feed, unlike a Failure.
  if (value.empty()) return std::optional<RefclockTarget>();
  RefclockTarget parsed;
  if (value.substr(0, 5) == "sock:" && value.size() > 5) {
    parsed.path = std::string(value.substr(5));
    // Known now, not at the first sample in the middle of a call.
    if (parsed.path.size() >= sizeof(sockaddr_un::sun_path)) {
      // The limit is one less than sun_path, which leaves room for the terminating zero byte.
      return Failure{"cannot be used: the socket path is " + std::to_string(parsed.path.size()) +
                     " bytes long; a socket's address holds at most " +
                     std::to_string(sizeof(sockaddr_un::sun_path) - 1)};
    }
  } else if (value.substr(0, 4) == "shm:" && value.size() > 4 && value.size() <= 7) {
    // Digits only: no sign, no blanks, no hexadecimal.
    parsed.kind = RefclockTarget::Kind::kShm;
    // The length check above allows at most three digits, so the sum cannot pass 999. Leading
    // zeros are accepted: "shm:007" is unit 7, and name() then gives "shm:7".
    for (const char c : value.substr(4)) {
      if (c < '0' || c > '9') return names_no_feed();
      parsed.unit = parsed.unit * 10 + (c - '0');
    }
    if (parsed.unit > 255) return names_no_feed();
  } else {
    return names_no_feed();
  }
  return std::optional<RefclockTarget>(parsed);
}

std::unique_ptr<RefclockFeed> make_refclock_feed(const RefclockTarget& target, Reasons* reasons) {
  if (target.kind == RefclockTarget::Kind::kSock)
    return std::make_unique<SockRefclock>(target.path);
  // Only the shared-memory feed is given `reasons`.
  return std::make_unique<ShmRefclock>(target.unit, reasons);
}

}  // namespace chronex
