// The lock files of a serial device, as Linux serial programs share them:
// UUCP-style files in the lock folder (/run/lock, or /var/lock where there
// is no /run/lock, or CHRONEX_LOCKDIR), each holding the owner's PID as ten
// characters right-aligned and a line feed. Each is created atomically
// (written under a name of its own, then linked to its name), so another
// program never reads half a PID.
//
// The lock folder is writable by everyone, so what stands at the lock
// file's name is looked at without trusting it: it is read only when it is
// a regular file (never through a symbolic link, never blocking on a FIFO,
// never becoming a controlling terminal). Anything else is a lock that is
// not ours to judge, and is left alone. A regular lock file whose process is
// gone is stale: exactly that file (the same inode) is removed, never one
// that another process put there meanwhile.
//
// The programs that share a device do not agree on its lock file's name,
// and a device often has more than one path (/dev/modem, a link in
// /dev/serial/by-id): a lock under one name stops only those that look
// under that name. So a device is locked under every name that a program
// given one of its paths looks at (lock_file_names), and a live lock under
// any of them keeps the device from us.
#ifndef CHRONEX_PLATFORM_DEVICE_LOCK_H_
#define CHRONEX_PLATFORM_DEVICE_LOCK_H_

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace chronex {

// The lock folder the environment names: CHRONEX_LOCKDIR when it is set and
// not empty, else /run/lock, else /var/lock.
[[nodiscard]] std::string lock_folder_from_environment();

// The names of the lock files of `device`, the one its path gives first:
//   LCK..<name>, the path below /dev with "/" as "_" (ttyS0, pts_3), or for
//       a path elsewhere its last component: minicom's name;
//   LCK..<last component> (pts/3 as "3"): cu's name;
//   both again for the device's own path, its links resolved;
//   LCK.<major>.<minor>, three digits each (LCK.004.064): the name by device
//       number that liblockdev gives every device, whatever its path.
// Each name once; a device that cannot be resolved or looked at has only the
// names of its path.
[[nodiscard]] std::vector<std::string> lock_file_names(const std::string& device);

// One lock file, by its name in the folder.
class DeviceLock {
 public:
  DeviceLock(std::string folder, const std::string& name);
  ~DeviceLock() { release(); }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

  enum class Result {
    kTaken,     // the lock file is ours
    kHeld,      // a live process holds it: holder()
    kRefused,   // something we may not judge stands there: error() says what
    kNoFolder,  // no lock file can be made here (error()); nobody else's is there
  };
  [[nodiscard]] Result take();
  // Whether the lock file taken is still ours: the very file we made, with
  // our PID. Asked once the device is claimed, before anything is sent.
  [[nodiscard]] bool still_ours() const { return ours().ok(); }
  // The same, with why the lock file taken is no longer known to be ours
  // when it is not: kLostToAnother when another process has it, else why
  // it could not be read back.
  [[nodiscard]] Status ours() const;
  static constexpr const char* kLostToAnother = "no longer holds our PID";
  // Removes the lock file if it is still ours.
  void release();

  [[nodiscard]] bool held() const { return held_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] pid_t holder() const { return holder_; }
  [[nodiscard]] const std::string& error() const { return error_; }

  // Runs between judging a lock file stale and removing it: tests put
  // another process's move there.
  std::function<void()> judged_stale;

 private:
  enum class Removal { kRemoved, kChanged, kFailed };
  [[nodiscard]] Removal remove_stale(dev_t device, ino_t inode);

  std::string folder_;
  std::string path_;
  bool held_ = false;
  dev_t device_ = 0;  // of our lock file, while held
  ino_t inode_ = 0;
  pid_t holder_ = 0;
  std::string error_;
};

// A lock file taken that is no longer known to be ours.
struct LostLock {
  std::string path;
  std::string why;  // as DeviceLock::ours says
};

// Every lock file of a device, taken in the order of lock_file_names and
// given up together.
class DeviceLocks {
 public:
  DeviceLocks(const std::string& folder, const std::string& device);

  // kTaken: every lock file is ours. kHeld or kRefused: the first that is
  // held or may not be judged is failed(), and none is ours. kNoFolder:
  // failed() could not be made, nor any other held by a live process or
  // refused; those that could be made are ours.
  [[nodiscard]] DeviceLock::Result take();
  [[nodiscard]] const DeviceLock& failed() const { return *locks_[failed_]; }
  // The first lock file taken that is no longer known to be ours, with why
  // as DeviceLock::ours says; none while every one is.
  [[nodiscard]] std::optional<LostLock> lost() const;
  void release();

  [[nodiscard]] const std::vector<std::unique_ptr<DeviceLock>>& locks() const { return locks_; }

 private:
  std::vector<std::unique_ptr<DeviceLock>> locks_;
  size_t failed_ = 0;
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_DEVICE_LOCK_H_
