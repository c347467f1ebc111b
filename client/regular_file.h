// Opening chronex's own files (chronex.cfg, chronex.dif) only when they are
// regular files.
//
// A FIFO would block the open, or every read, until some other process
// came; a folder or a device is no file of settings or of a log. Such a
// file is refused at once, with the reason on standard error, and the
// caller goes on as if the file could not be opened.
#ifndef CHRONEX_CLIENT_REGULAR_FILE_H_
#define CHRONEX_CLIENT_REGULAR_FILE_H_

#include <cstdio>

#include "client/client.h"

namespace chronex {

// Opens `name` for reading ("r") or appending ("a"), created if missing when
// appending. Returns nullptr when it cannot be opened or is not a regular
// file; in the second case says so on standard error.
std::FILE* open_regular_file(Client& client, const char* name, const char* mode);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_REGULAR_FILE_H_
