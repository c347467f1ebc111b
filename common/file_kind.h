// What a file that is not a regular one is, in the words of chronex's
// messages ("a FIFO", "a folder"): files chronex reads or replaces must be
// regular, and a refusal says what stood there instead.
#ifndef CHRONEX_COMMON_FILE_KIND_H_
#define CHRONEX_COMMON_FILE_KIND_H_

#include <sys/types.h>

namespace chronex {

// "a folder", "a FIFO", "a socket", "a device", "a symbolic link", or "not a
// plain file" for anything else, from a stat's st_mode.
const char* file_kind(mode_t mode);

}  // namespace chronex

#endif  // CHRONEX_COMMON_FILE_KIND_H_
