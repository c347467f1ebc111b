// The lock file of a serial device, as Linux serial programs share them: a
// UUCP-style file LCK..<device name> in the lock folder (/run/lock, or
// /var/lock where there is no /run/lock, or CHRONEX_LOCKDIR), holding the
// owner's PID as ten characters right-aligned and a line feed. It is
// created atomically (written under a name of its own, then linked to its
// name), so another program never reads half a PID. A lock whose process is
// gone is stale and is removed.
//
// The device name is its path below /dev with "/" as "_" (ttyS0, pts_3), or
// for a device elsewhere its last component.
#ifndef CHRONEX_PLATFORM_DEVICE_LOCK_H_
#define CHRONEX_PLATFORM_DEVICE_LOCK_H_

#include <sys/types.h>

#include <string>

namespace chronex {

// The lock folder the environment names: CHRONEX_LOCKDIR, else /run/lock,
// else /var/lock.
std::string lock_folder_from_environment();

class DeviceLock {
 public:
  DeviceLock(std::string folder, const std::string& device);
  ~DeviceLock() { release(); }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

  enum class Result {
    kTaken,     // the lock file is ours
    kHeld,      // a live process holds it: holder()
    kNoFolder,  // no lock file can be made here (error()); nobody else's is there
  };
  Result take();
  // Removes the lock file if it is still ours.
  void release();

  const std::string& path() const { return path_; }
  pid_t holder() const { return holder_; }
  const std::string& error() const { return error_; }

 private:
  std::string folder_;
  std::string path_;
  bool held_ = false;
  pid_t holder_ = 0;
  std::string error_;
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_DEVICE_LOCK_H_
