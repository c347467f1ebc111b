// Opening chronex's own files (chronex.cfg, chronex.dif), but never a FIFO,
// a socket or a folder.
//
// A FIFO would block the open, or every read, until some other process
// came; a socket cannot be opened as a file, and a folder holds no settings
// or log. Such a file is refused at once, and the caller goes on as if it
// could not be opened, giving the reason. Devices are let through: a log
// sent to /dev/null, or to /dev/full to try a full disk, is the user's
// choice.
#ifndef CHRONEX_CLIENT_REGULAR_FILE_H_
#define CHRONEX_CLIENT_REGULAR_FILE_H_

#include <string>

#include "common/file_owners.h"

namespace chronex {

// Opens `name` for reading ("r") or appending ("a"), created if missing when
// appending. Returns nullptr when it cannot be opened or is refused; errno
// is then that of the failed call (EINVAL when refused) and `*why` says it
// in words ("No such file or directory", "a FIFO, not a regular file").
[[nodiscard]] UniqueFile open_regular_file(const char* name, const char* mode, std::string* why);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_REGULAR_FILE_H_
