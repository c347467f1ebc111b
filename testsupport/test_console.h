// The console of a Linux PC under test in a file of the test's own, so that
// what the PC says lands where the test can read it, not in the test's log.
#ifndef CHRONEX_TESTSUPPORT_TEST_CONSOLE_H_
#define CHRONEX_TESTSUPPORT_TEST_CONSOLE_H_

#include <fcntl.h>

#include <string>

#include "common/file_owners.h"
#include "platform/linux_pc.h"
#include "testsupport/scratch_folder.h"

namespace chronex {

class TestConsole {
 public:
  // Standard output and standard error both go to `name` in `folder`.
  explicit TestConsole(const ScratchFolder& folder, const std::string& name = "console")
      : path_(folder.file(name)),
        fd_(open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {}

  // Hands the console to a PC's setup; the PC must be gone before this is.
  void use_in(LinuxPcSetup* setup) const {
    setup->console_output = fd_.get();
    setup->console_error = fd_.get();
  }

  // What the PC wrote, complete once the PC is gone.
  [[nodiscard]] std::string text() const { return read_file(path_); }

 private:
  std::string path_;
  UniqueFd fd_;
};

}  // namespace chronex

#endif  // CHRONEX_TESTSUPPORT_TEST_CONSOLE_H_
