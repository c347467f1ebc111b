/*
 * Turns a mode's file type bits into words; a regular file would get the last phrase too.
 */
#include "common/file_kind.h"

#include <sys/stat.h>

namespace chronex {

const char* file_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  // Needs a mode from lstat, since stat follows the link.
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a plain file";
}

}  // namespace chronex
