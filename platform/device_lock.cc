#include "platform/device_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/stop_signals.h"

namespace chronex {
namespace {

std::string lock_name(const std::string& device) {
  std::string name = device.rfind("/dev/", 0) == 0 ? device.substr(5) : device;
  if (device.rfind("/dev/", 0) != 0) name = name.substr(name.rfind('/') + 1);
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return "LCK.." + name;
}

bool is_folder(const char* path) {
  struct stat s;
  return stat(path, &s) == 0 && S_ISDIR(s.st_mode);
}

// The PID in a lock file; 0 when it holds none.
pid_t pid_in(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[32] = {};
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return end != text && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

bool alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// Writes our PID under a name of our own in `folder`; returns that name, or
// an empty string with errno set.
std::string written_lock(const std::string& folder) {
  std::string path = folder + "/LTMP.XXXXXX";
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
  const bool written = fchmod(fd, 0644) == 0 && write(fd, text, 11) == 11;
  const int saved = errno;
  close(fd);
  if (written) return path;
  unlink(path.c_str());
  errno = saved;
  return "";
}

}  // namespace

std::string lock_folder_from_environment() {
  if (const char* folder = std::getenv("CHRONEX_LOCKDIR")) return folder;
  return is_folder("/run/lock") ? "/run/lock" : "/var/lock";
}

DeviceLock::DeviceLock(std::string folder, const std::string& device) : folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  path_ = folder_ + "/" + lock_name(device);
}

DeviceLock::Result DeviceLock::take() {
  const std::string mine = written_lock(folder_);
  if (mine.empty()) {
    error_ = std::strerror(errno);
    holder_ = pid_in(path_);
    return alive(holder_) && holder_ != getpid() ? Result::kHeld : Result::kNoFolder;
  }
  Result result = Result::kHeld;
  // A stale lock is removed and the link tried again; another process doing
  // the same at the same moment gets the lock or finds ours.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (link(mine.c_str(), path_.c_str()) == 0) {
      result = Result::kTaken;
      break;
    }
    if (errno != EEXIST) {
      error_ = std::strerror(errno);
      result = Result::kNoFolder;
      break;
    }
    holder_ = pid_in(path_);
    if (alive(holder_) && holder_ != getpid()) break;
    unlink(path_.c_str());
  }
  unlink(mine.c_str());
  held_ = result == Result::kTaken;
  if (held_) guard_lock_file(path_);
  return result;
}

void DeviceLock::release() {
  if (!held_) return;
  held_ = false;
  unguard_lock_file(path_);
  if (pid_in(path_) == getpid()) unlink(path_.c_str());
}

}  // namespace chronex
