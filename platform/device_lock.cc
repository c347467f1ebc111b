#include "platform/device_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/file_owners.h"
#include "common/result.h"
#include "common/safe_file.h"
#include "platform/stop_signals.h"

namespace chronex {
namespace {

std::string last_component(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The path below /dev with "/" as "_", or the last component of a path
// elsewhere.
std::string name_below_dev(const std::string& path) {
  if (path.rfind("/dev/", 0) != 0) return last_component(path);
  std::string name = path.substr(5);
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

void add_names_of(const std::string& path, std::vector<std::string>* names) {
  for (const std::string& name : {name_below_dev(path), last_component(path)}) {
    const std::string file = "LCK.." + name;
    if (std::find(names->begin(), names->end(), file) == names->end()) names->push_back(file);
  }
}

bool is_folder(const char* path) {
  struct stat s;
  return stat(path, &s) == 0 && S_ISDIR(s.st_mode);
}

// What stands at a lock file's name.
struct Found {
  enum class Kind { kNothing, kRegular, kRefused } kind = Kind::kNothing;
  pid_t pid = 0;  // kRegular: the PID it holds, 0 for none
  dev_t device = 0;
  ino_t inode = 0;
  std::string refusal;  // kRefused: what it is, or why it cannot be read
};

// The PID at the start of a lock file's text; 0 when it holds none.
pid_t pid_in(const char* text) {
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return end != text && pid > 0 && pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

Found refused(std::string why) {
  Found found;
  found.kind = Found::Kind::kRefused;
  found.refusal = std::move(why);
  return found;
}

Found unreadable(int error) {
  return refused(std::string("unreadable (") + std::strerror(error) + ")");
}

// Looks at `path` without following a link, waiting on a FIFO or taking a
// terminal as the controlling one; only a regular file is opened and read.
Found examine(const std::string& path) {
  struct stat named {};
  if (lstat(path.c_str(), &named) != 0) {
    return errno == ENOENT ? Found{} : unreadable(errno);
  }
  if (!S_ISREG(named.st_mode)) return refused(not_regular_file(named.st_mode));
  // What is opened may have taken the place of what was looked at.
  const Result<OpenedFile> file = open_without_blocking(path, O_RDONLY | O_NOFOLLOW);
  if (!file.ok()) {
    return file.failure().error == ENOENT ? Found{} : unreadable(file.failure().error);
  }
  const UniqueFd& fd = file->fd;
  const struct stat& opened = file->status;
  if (!S_ISREG(opened.st_mode)) return refused(not_regular_file(opened.st_mode));
  char text[32] = {};
  const ssize_t n = read(fd.get(), text, sizeof text - 1);
  Found found;
  found.kind = Found::Kind::kRegular;
  found.pid = n > 0 ? pid_in(text) : 0;
  found.device = opened.st_dev;
  found.inode = opened.st_ino;
  return found;
}

bool alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// A lock file of ours, not yet linked to its name.
struct WrittenLock {
  std::string path;
  struct stat identity {};
};

// Writes our PID under a name of our own in `folder`; fails with the
// system's reason.
Result<WrittenLock> written_lock(const std::string& folder) {
  WrittenLock lock{folder + "/LTMP.XXXXXX"};
  UniqueFd fd(mkostemp(lock.path.data(), O_CLOEXEC));
  if (!fd) return Failure{std::strerror(errno), errno};
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
  const bool written = fchmod(fd.get(), 0644) == 0 && write(fd.get(), text, 11) == 11 &&
                       fstat(fd.get(), &lock.identity) == 0;
  const int error = errno;
  fd.reset();
  if (written) return lock;
  unlink(lock.path.c_str());
  return Failure{std::strerror(error), error};
}

}  // namespace

std::string lock_folder_from_environment() {
  // An empty value names no folder: the lock would land in "/".
  const char* folder = std::getenv("CHRONEX_LOCKDIR");
  if (folder != nullptr && folder[0] != '\0') return folder;
  return is_folder("/run/lock") ? "/run/lock" : "/var/lock";
}

std::vector<std::string> lock_file_names(const std::string& device) {
  std::vector<std::string> names;
  add_names_of(device, &names);
  char resolved[PATH_MAX];
  if (realpath(device.c_str(), resolved) != nullptr) add_names_of(resolved, &names);
  struct stat found {};
  if (stat(device.c_str(), &found) == 0 && S_ISCHR(found.st_mode)) {
    char number[32];
    std::snprintf(number, sizeof number, "LCK.%03u.%03u", major(found.st_rdev),
                  minor(found.st_rdev));
    names.push_back(number);
  }
  return names;
}

DeviceLock::DeviceLock(std::string folder, const std::string& name) : folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  path_ = folder_ + "/" + name;
}

DeviceLock::Result DeviceLock::take() {
  const chronex::Result<WrittenLock> written = written_lock(folder_);
  if (!written.ok()) {
    error_ = written.failure().why;
    const Found found = examine(path_);
    if (found.kind == Found::Kind::kRefused) error_ = found.refusal;
    if (found.kind == Found::Kind::kRefused) return Result::kRefused;
    holder_ = found.pid;
    return alive(holder_) && holder_ != getpid() ? Result::kHeld : Result::kNoFolder;
  }
  const std::string& mine = written->path;
  Result result = Result::kHeld;
  // Another process doing the same at the same moment gets the lock or
  // finds ours: only link makes a lock file, and it never replaces one.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (link(mine.c_str(), path_.c_str()) == 0) {
      result = Result::kTaken;
      break;
    }
    if (errno != EEXIST) {
      error_ = std::strerror(errno);
      result = Result::kNoFolder;
      break;
    }
    const Found found = examine(path_);
    if (found.kind == Found::Kind::kRefused) {
      error_ = found.refusal;
      result = Result::kRefused;
      break;
    }
    if (found.kind == Found::Kind::kNothing) continue;
    holder_ = found.pid;
    if (alive(holder_) && holder_ != getpid()) break;
    if (judged_stale) judged_stale();
    if (remove_stale(found.device, found.inode) == Removal::kFailed) {
      error_ = "a stale lock that cannot be removed: " + error_;
      result = Result::kRefused;
      break;
    }
  }
  unlink(mine.c_str());
  held_ = result == Result::kTaken;
  if (held_) {
    device_ = written->identity.st_dev;
    inode_ = written->identity.st_ino;
    guard_lock_file(path_);
  }
  return result;
}

// Moves what is at the lock file's name aside, under a name of our own, and
// removes it only when it is the file that was judged stale, still stale.
// Anything else (a fresh lock another process linked after the judgement)
// goes back.
DeviceLock::Removal DeviceLock::remove_stale(dev_t device, ino_t inode) {
  std::string aside = folder_ + "/LTMP.XXXXXX";
  // Only the name is wanted: its descriptor closes at once.
  if (!UniqueFd(mkostemp(aside.data(), O_CLOEXEC))) {
    error_ = std::strerror(errno);
    return Removal::kFailed;
  }
  if (rename(path_.c_str(), aside.c_str()) != 0) {
    const int error = errno;
    unlink(aside.c_str());
    if (error == ENOENT) return Removal::kChanged;  // gone meanwhile: look again
    error_ = std::strerror(error);
    return Removal::kFailed;
  }
  // The same inode can be a new file when the stale one was removed
  // meanwhile and its number given again: what it holds must still be stale.
  const Found moved = examine(aside);
  const bool same = moved.kind == Found::Kind::kRegular && moved.device == device &&
                    moved.inode == inode && !(alive(moved.pid) && moved.pid != getpid());
  // Back it goes, unless yet another lock stands there by now.
  if (!same && link(aside.c_str(), path_.c_str()) != 0 && errno != EEXIST) {
    error_ = std::strerror(errno);
  }
  unlink(aside.c_str());
  return same ? Removal::kRemoved : Removal::kChanged;
}

Status DeviceLock::ours() const {
  if (!held_) return Failure{"is not held"};
  const Found found = examine(path_);
  // Out of descriptors, say, it cannot be read back: that is not another
  // process's doing, and the user must not be told it is.
  if (found.kind == Found::Kind::kRefused) return Failure{"cannot be read back: " + found.refusal};
  const bool ours = found.kind == Found::Kind::kRegular && found.device == device_ &&
                    found.inode == inode_ && found.pid == getpid();
  if (!ours) return Failure{kLostToAnother};
  return ok_status();
}

void DeviceLock::release() {
  if (!held_) return;
  unguard_lock_file(path_);
  if (still_ours()) unlink(path_.c_str());
  held_ = false;
}

DeviceLocks::DeviceLocks(const std::string& folder, const std::string& device) {
  for (const std::string& name : lock_file_names(device)) {
    locks_.push_back(std::make_unique<DeviceLock>(folder, name));
  }
}

DeviceLock::Result DeviceLocks::take() {
  DeviceLock::Result result = DeviceLock::Result::kTaken;
  for (size_t i = 0; i < locks_.size(); ++i) {
    const DeviceLock::Result taken = locks_[i]->take();
    if (taken == DeviceLock::Result::kTaken) continue;
    if (taken == DeviceLock::Result::kNoFolder) {
      // The others are still looked at: a live lock there must stop us.
      if (result == DeviceLock::Result::kTaken) failed_ = i;
      result = taken;
      continue;
    }
    failed_ = i;
    release();
    return taken;
  }
  return result;
}

std::optional<LostLock> DeviceLocks::lost() const {
  for (const auto& lock : locks_) {
    if (!lock->held()) continue;
    const Status ours = lock->ours();
    if (ours.ok()) continue;
    return LostLock{lock->path(), ours.failure().why};
  }
  return std::nullopt;
}

void DeviceLocks::release() {
  for (const auto& lock : locks_) lock->release();
}

}  // namespace chronex
