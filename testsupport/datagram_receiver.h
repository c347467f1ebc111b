// A datagram socket of a test's own where a time daemon's socket reference
// clock would be, to see what chronex sends it.
#ifndef CHRONEX_TESTSUPPORT_DATAGRAM_RECEIVER_H_
#define CHRONEX_TESTSUPPORT_DATAGRAM_RECEIVER_H_

#include <string>

namespace chronex {

class Receiver {
 public:
  // Bound at `path`; a failure to bind fails the test.
  explicit Receiver(const std::string& path);
  ~Receiver();
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  // The next datagram, waiting up to `timeout_ms` for it; empty when none
  // came.
  std::string take(int timeout_ms = 0);

 private:
  int fd_ = -1;
};

}  // namespace chronex

#endif  // CHRONEX_TESTSUPPORT_DATAGRAM_RECEIVER_H_
