// Waiting for something to happen to a file in a folder (created, written
// to) on the kernel's word (inotify), rather than looking now and then.
#ifndef CHRONEX_TESTSUPPORT_FOLDER_WATCH_H_
#define CHRONEX_TESTSUPPORT_FOLDER_WATCH_H_

#include <cstdint>
#include <functional>
#include <string>

namespace chronex {

class FolderWatch {
 public:
  // Watches `folder` for the inotify `events` (IN_CREATE, IN_MODIFY...);
  // what happens from here on counts.
  FolderWatch(const std::string& folder, uint32_t events);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Waits until the file `name` sees one of the events; false when
  // `bound_ms` passes first (a guard against a hang).
  [[nodiscard]] bool wait_for(const std::string& name, int bound_ms);
  // Waits until `holds` is true, looking again after each event on the
  // file `name`; false when `bound_ms` passes first.
  [[nodiscard]] bool wait_until(const std::string& name, const std::function<bool()>& holds,
                                int bound_ms);

 private:
  int fd_ = -1;
};

}  // namespace chronex

#endif  // CHRONEX_TESTSUPPORT_FOLDER_WATCH_H_
