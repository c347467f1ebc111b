// The lock file of a serial device, as Linux serial programs share them: a
// UUCP-style file LCK..<device name> in the lock folder (/run/lock, or
// /var/lock where there is no /run/lock, or CHRONEX_LOCKDIR), holding the
// owner's PID as ten characters right-aligned and a line feed. It is
// created atomically (written under a name of its own, then linked to its
// name), so another program never reads half a PID.
//
// The lock folder is writable by everyone, so what stands at the lock
// file's name is looked at without trusting it: it is read only when it is
// a regular file (never through a symbolic link, never blocking on a FIFO,
// never becoming a controlling terminal). Anything else is a lock that is
// not ours to judge, and is left alone. A regular lock file whose process is
// gone is stale: exactly that file (the same inode) is removed, never one
// that another process put there meanwhile.
//
// The device name is its path below /dev with "/" as "_" (ttyS0, pts_3), or
// for a device elsewhere its last component.
#ifndef CHRONEX_PLATFORM_DEVICE_LOCK_H_
#define CHRONEX_PLATFORM_DEVICE_LOCK_H_

#include <sys/types.h>

#include <functional>
#include <string>

namespace chronex {

// The lock folder the environment names: CHRONEX_LOCKDIR when it is set and
// not empty, else /run/lock, else /var/lock.
[[nodiscard]] std::string lock_folder_from_environment();

class DeviceLock {
 public:
  DeviceLock(std::string folder, const std::string& device);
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
  [[nodiscard]] bool still_ours() const { return lost().empty(); }
  // Why the lock file taken is no longer known to be ours: empty while it
  // is, kLostToAnother when another process has it, else why it could not
  // be read back.
  [[nodiscard]] std::string lost() const;
  static constexpr const char* kLostToAnother = "no longer holds our PID";
  // Removes the lock file if it is still ours.
  void release();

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

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_DEVICE_LOCK_H_
