#include "platform/refclock.h"

#include "platform/shm_refclock.h"
#include "platform/sock_refclock.h"

namespace chronex {

std::string RefclockTarget::name() const {
  return kind == Kind::kSock ? "sock:" + path : "shm:" + std::to_string(unit);
}

bool parse_refclock(std::string_view value, std::optional<RefclockTarget>* target) {
  target->reset();
  if (value.empty()) return true;
  RefclockTarget parsed;
  if (value.substr(0, 5) == "sock:" && value.size() > 5) {
    parsed.path = std::string(value.substr(5));
  } else if (value.substr(0, 4) == "shm:" && value.size() > 4 && value.size() <= 7) {
    // Digits only: no sign, no blanks, no hexadecimal.
    parsed.kind = RefclockTarget::Kind::kShm;
    for (const char c : value.substr(4)) {
      if (c < '0' || c > '9') return false;
      parsed.unit = parsed.unit * 10 + (c - '0');
    }
    if (parsed.unit > 255) return false;
  } else {
    return false;
  }
  *target = parsed;
  return true;
}

std::unique_ptr<RefclockFeed> make_refclock_feed(const RefclockTarget& target) {
  if (target.kind == RefclockTarget::Kind::kSock)
    return std::make_unique<SockRefclock>(target.path);
  return std::make_unique<ShmRefclock>(target.unit);
}

}  // namespace chronex
