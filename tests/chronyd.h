// A real chronyd for a test, on a private configuration in the test's scratch
// folder: no clock control (-x), in the foreground (-d), no NTP port, its
// command socket, pid file, logs and drift file in the folder. It is stopped
// by its own process ID when the test ends. chronyc talks to it over the
// folder's command socket.
#ifndef CHRONEX_TESTS_CHRONYD_H_
#define CHRONEX_TESTS_CHRONYD_H_

#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/folder_watch.h"
#include "testsupport/processes.h"
#include "testsupport/scratch_folder.h"

namespace chronex {

inline constexpr char kChronyd[] = "/usr/sbin/chronyd";
inline constexpr char kChronyc[] = "/usr/bin/chronyc";

class Chronyd {
 public:
  // `configuration` is the daemon's own part (sources, ports, files); the
  // command socket, the pid file and the user come from here. `folder` must
  // be accessible to its owner only, as chronyd demands of its socket's
  // folder.
  Chronyd(const ScratchFolder& folder, const std::string& configuration)
      : socket_(folder.file("chronyd.sock")) {
    const std::string config = folder.file("chrony.conf");
    write_file(config, "user root\ncmdport 0\nbindcmdaddress " + socket_ + "\npidfile " +
                           folder.file("chronyd.pid") + "\n" + configuration);
    // Ready once its command socket is there; the bound guards against a
    // daemon that never gets so far.
    FolderWatch created(folder.path().string(), IN_CREATE);
    int output = -1;
    pid_ = spawn({kChronyd, "-x", "-d", "-f", config}, {}, "", "/dev/null", &output,
                 folder.file("chronyd.log"));
    close(output);
    const std::string name = std::filesystem::path(socket_).filename().string();
    // ready() tells the test whether it got there.
    static_cast<void>(created.wait_until(
        name, [this] { return std::filesystem::exists(socket_); }, 30000));
  }
  ~Chronyd() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  Chronyd(const Chronyd&) = delete;
  Chronyd& operator=(const Chronyd&) = delete;

  bool ready() const { return pid_ > 0 && std::filesystem::exists(socket_); }

  // chronyc's answer to `command` (words), in its comma-separated form, and
  // its exit status in `*status`.
  std::string chronyc(const std::vector<std::string>& command, int* status = nullptr) const {
    std::vector<std::string> argv = {kChronyc, "-c", "-h", socket_};
    argv.insert(argv.end(), command.begin(), command.end());
    int output = -1;
    const pid_t pid = spawn(argv, {}, "", "/dev/null", &output);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(output, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(output);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    if (status != nullptr) *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return text;
  }

 private:
  std::string socket_;
  pid_t pid_ = -1;
};

// The configuration of a chronyd that serves nobody and whose one source is
// the reference clock `refclock` (its configuration line); its logs and
// drift file in `folder`.
inline std::string feed_configuration(const ScratchFolder& folder, const std::string& refclock) {
  return "port 0\nlogdir " + folder.file("") + "\ndriftfile " + folder.file("chrony.drift") + "\n" +
         refclock + "\n";
}

// The comma-separated fields of one line.
inline std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

}  // namespace chronex

#endif  // CHRONEX_TESTS_CHRONYD_H_
