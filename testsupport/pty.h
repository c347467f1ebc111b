// A pseudo-terminal whose master side the test holds: what is tested opens
// the slave side as it would a serial device or a terminal, and the test
// plays whatever is at the other end.
#ifndef CHRONEX_TESTSUPPORT_PTY_H_
#define CHRONEX_TESTSUPPORT_PTY_H_

#include <cstddef>
#include <string>

namespace chronex {

class Pty {
 public:
  // `flags` are added to the master's open flags (O_NONBLOCK: a write never
  // hangs the test when nobody reads the slave side).
  explicit Pty(int flags = 0);
  ~Pty() { hang_up(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }

  // Writes all of `text` to the master side; false when it could not.
  [[nodiscard]] bool write_text(const std::string& text);
  // What came out of the slave side, waiting up to `timeout_ms` for the
  // first byte.
  std::string read_text(int timeout_ms = 1000);
  // Waits until at least `count` bytes written to the master side wait on
  // the slave side to be read. The kernel hands them over on a worker of
  // its own, so they are not there yet when the write returns. The bound
  // guards against a hang; false when it passed.
  [[nodiscard]] bool wait_queued(size_t count, double bound_seconds = 30);
  // Closes the master side: the slave side sees a hang-up.
  void hang_up();

 private:
  int master_ = -1;
  std::string slave_path_;
};

}  // namespace chronex

#endif  // CHRONEX_TESTSUPPORT_PTY_H_
