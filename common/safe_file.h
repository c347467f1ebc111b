// The safe handling of the files chronex and chroncfg read and replace, in
// folders others may write to: following a name's symbolic links, opening
// a file without waiting on a FIFO or taking a terminal, and replacing a file
// by a complete new one made beside it, so that a reader only ever sees the
// old file or the new one.
//
// Every place that opens a file it did not make, or replaces one, passes
// here (chrony keeps the same rules in UTI_OpenFile and UTI_RenameTempFile).
#ifndef CHRONEX_COMMON_SAFE_FILE_H_
#define CHRONEX_COMMON_SAFE_FILE_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "common/file_owners.h"
#include "common/result.h"

namespace chronex {

// The longest chain of symbolic links followed, as the kernel's own limit.
inline constexpr int kMostLinks = 40;

// The file that replacing `path` must replace: `path` itself unless it is a
// symbolic link, else the path it leads to, followed link by link (a
// relative link from the folder of the link), whether or not that path
// exists. A replacement of the link itself would turn a site's link into a
// plain file. Returns false (errno ELOOP) for a chain longer than
// kMostLinks, which is one that leads round in a circle: the failure's
// error is ELOOP, its words the system's.
//
// Following a link by hand must not follow one the kernel would refuse:
// with fs.protected_symlinks (Debian's default) the kernel follows a link in
// a sticky folder that everyone may write to (/tmp) only for the link's
// owner or when the folder's owner owns the link, since anyone else may
// have planted it there to make a privileged program write where they
// cannot. Such a link is refused here too, whatever the sysctl says: the
// failure's error is EACCES, and its words say which link and why.
[[nodiscard]] Result<std::string> link_destination(const std::string& path);

// Gives the new file `fd`, made to replace a file whose status is `old`,
// the old file's permissions and, as far as this process may set them, its
// owner and group (root may set both; another user the group, when it is
// one of theirs). Fails with what could not be kept, in words ("the owner
// nobody"); the new file stays usable then.
[[nodiscard]] Status keep_owner_and_mode(int fd, const struct stat& old);

// A file opened, and what it is.
struct OpenedFile {
  UniqueFd fd;
  struct stat status {};
};

// Opens `path` with `flags` (and `mode` for a file it creates), adding
// O_NONBLOCK, so that a FIFO cannot hold the open up until some other
// process comes, O_NOCTTY, so that a terminal never becomes the controlling
// one, and O_CLOEXEC. Its status is that of what was opened, which may have
// taken the place of what the caller looked at before. Fails with the errno
// of the open or its fstat.
[[nodiscard]] Result<OpenedFile> open_without_blocking(const std::string& path, int flags,
                                                       mode_t mode = 0644);

// Clears O_NONBLOCK again, for a file that reads and writes as usual.
void clear_nonblocking(int fd);

// What a refusal of a file that is not a regular one says: "a FIFO, not a
// regular file" (common/file_kind.h).
[[nodiscard]] std::string not_regular_file(mode_t mode);

// The whole of the regular file `path`, opened without blocking (a FIFO in
// its place cannot hold the reader up) and read to its end, as long as it
// holds no more than `most` bytes. Fails with the errno of the open or read
// and its words ("No such file or directory"), with EINVAL and "a FIFO, not
// a regular file" for anything but a regular file, or with EFBIG and "it is
// far too large".
[[nodiscard]] Result<std::string> read_regular_file(const std::string& path,
                                                    size_t most = SIZE_MAX);

// A new file, open for writing, and its name.
struct NewFile {
  UniqueFd fd;
  std::string path;
};

// Creates the new file that will replace `target`, beside it, under a name
// nobody can have laid out beforehand: `target`, `infix` and six random
// letters and digits (as mkstemp's), created afresh (O_EXCL) and never
// through a symbolic link (O_NOFOLLOW). Fails with the errno of the
// creation when it cannot be made.
[[nodiscard]] Result<NewFile> create_beside(const std::string& target, const char* infix,
                                            mode_t mode = 0666);

// Puts the complete file `fresh` in place of `target` in one step (a
// rename), or removes it when that fails, with the errno of the failed
// rename; `target` is then as it was.
[[nodiscard]] Status replace_by(const std::string& fresh, const std::string& target);

// Opens one of chronex's own files (chronex.cfg, chronex.dif) for reading
// ("r") or appending ("a"; created if missing), but never a FIFO, a socket
// or a folder: a FIFO would block every read until some other process came,
// a socket cannot be opened as a file, and a folder holds no settings or
// log. Such a file is refused at once, and the caller goes on as if it
// could not be opened, giving the reason. Devices are let through: a log
// sent to /dev/null, or to /dev/full to try a full disk, is the user's
// choice. When it cannot be opened or is refused, the failure holds the
// errno of the failed call (EINVAL when refused) and says it in words ("No
// such file or directory", "a FIFO, not a regular file").
[[nodiscard]] Result<UniqueFile> open_regular_file(const char* name, const char* mode);

// Whether open_regular_file(`name`, "a") would succeed, found without
// changing anything: an existing file is opened for appending and closed
// (nothing written), a missing one needs a current folder that takes a new
// file.
[[nodiscard]] Status appendable(const char* name);

}  // namespace chronex

#endif  // CHRONEX_COMMON_SAFE_FILE_H_
