/*
 * Finds the file a name leads to, opens it without waiting, reads it, and puts a complete new file
 * in its place. Opens of existing files go through open_without_blocking, and the kind is judged
 * from the descriptor's own status, or by name when the open failed. The replacing parts fit
 * together in this order: link_destination gives the target, create_beside makes the new file,
 * keep_owner_and_mode passes the old file's rights on, and replace_by renames it into place.
 * Failures carry an errno, except those of keep_owner_and_mode, whose error stays 0.
 */
#include "common/safe_file.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/file_kind.h"

namespace chronex {

namespace {

std::string user_name(uid_t uid) {
  const passwd* user = getpwuid(uid);
  // An account without an entry still reads well after "the user": "the user with uid 1234".
  return user != nullptr ? user->pw_name : "with uid " + std::to_string(uid);
}

std::string group_name(gid_t gid) {
  const group* found = getgrgid(gid);
  return found != nullptr ? found->gr_name : std::to_string(gid);
}

// "site/hop" gives "site", "/hop" gives "/", and a bare "hop" gives ".", the current folder.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why the kernel, under fs.protected_symlinks, would not follow the link
// `link` (its lstat in `status`) for this process; empty when it would.
std::string protected_link(const std::string& link, const struct stat& status) {
  const std::string folder = folder_of(link);
  struct stat folder_status {};
  if (stat(folder.c_str(), &folder_status) != 0) return "";  // the walk finds no file then
  const mode_t open_sticky = S_ISVTX | S_IWOTH;
  // Both bits must be set: a folder of mode 1777 goes on to the owner test, one of mode 0755 or
  // 0777 does not.
  if ((folder_status.st_mode & open_sticky) != open_sticky) return "";
  if (status.st_uid == geteuid() || status.st_uid == folder_status.st_uid) return "";
  return link + " is a symbolic link of the user " + user_name(status.st_uid) + " in " + folder +
         ", a sticky folder that everyone may write to, which belongs to " +
         user_name(folder_status.st_uid) +
         ": such a link is followed only by its owner or the folder's (as the kernel's "
         "fs.protected_symlinks has it), since anyone may have laid it there";
}

Failure failed(int error) { return {std::strerror(error), error}; }

}  // namespace

Result<std::string> link_destination(const std::string& path) {
  std::string at = path;
  // The last round, with `links` at kMostLinks, follows nothing: it only looks whether the path
  // reached is still a link, so a chain of exactly 40 passes and one of 41 fails.
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat status {};
    // A path that is not there ends the walk as a plain file does, and is the answer.
    if (lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    if (links == kMostLinks) return failed(ELOOP);
    const std::string why = protected_link(at, status);
    if (!why.empty()) return Failure{why, EACCES};
    char target[PATH_MAX];
    const ssize_t n = readlink(at.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    const std::string link(target, static_cast<size_t>(n));
    const size_t slash = at.rfind('/');
    // An absolute target replaces the whole path; a relative one replaces only the last part, so
    // "settings" read from "site/hop" gives "site/settings".
    at = link[0] == '/' || slash == std::string::npos ? link : at.substr(0, slash + 1) + link;
  }
  return at;
}

Status keep_owner_and_mode(int fd, const struct stat& old) {
  std::string lost;
  // fchown clears the set-user and set-group bits, so the mode comes last.
  if (fchown(fd, old.st_uid, old.st_gid) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Reached only when setting the group alone failed too.
    lost = "the owner " + user_name(old.st_uid) + " and the group " + group_name(old.st_gid);
  } else {
    struct stat now {};
    // One of the two fchown calls succeeded; comparing the owner tells which, since the second
    // leaves the owner as it was.
    if (fstat(fd, &now) == 0 && now.st_uid != old.st_uid)
      lost = "the owner " + user_name(old.st_uid);
  }
  // The mask drops the file type bits: 0100644 becomes 0644.
  if (fchmod(fd, old.st_mode & 07777) != 0) {
    lost += std::string(lost.empty() ? "" : ", ") + "the permissions";
  }
  if (!lost.empty()) return Failure{lost};
  return ok_status();
}

Result<OpenedFile> open_without_blocking(const std::string& path, int flags, mode_t mode) {
  OpenedFile opened;
  opened.fd.reset(open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
  if (!opened.fd || fstat(opened.fd.get(), &opened.status) != 0) return failed(errno);
  return opened;
}

// The flags are read first, so that others, such as O_APPEND, stay set.
void clear_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

std::string not_regular_file(mode_t mode) {
  return std::string(file_kind(mode)) + ", not a regular file";
}

Result<std::string> read_regular_file(const std::string& path, size_t most) {
  const Result<OpenedFile> opened = open_without_blocking(path, O_RDONLY);
  if (!opened.ok()) return opened.failure();
  const struct stat& status = opened->status;
  if (!S_ISREG(status.st_mode)) return Failure{not_regular_file(status.st_mode), EINVAL};
  const Failure too_large{"it is far too large", EFBIG};
  // The size refuses a large file before any of it is read; the count in the loop is still needed,
  // as a file may grow meanwhile or, like those in /proc, give its size as 0.
  if (static_cast<uint64_t>(status.st_size) > most) return too_large;
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(opened->fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    if (n == 0) return text;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > most) return too_large;
  }
}

// The new file lies in the target's folder because a rename cannot cross file systems.
Result<NewFile> create_beside(const std::string& target, const char* infix, mode_t mode) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != sizeof random) return failed(errno);
    std::string suffix;
    // sizeof counts the closing zero byte, so the divisor is 62: a random 63 gives "B".
    for (const unsigned char r : random) suffix += kLetters[r % (sizeof kLetters - 1)];
    NewFile fresh{UniqueFd(), target + infix + suffix};
    fresh.fd.reset(
        open(fresh.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fresh.fd) return fresh;
    // Only a name already taken is worth another draw; other errors would come again.
    if (errno != EEXIST) return failed(errno);
  }
  return failed(EEXIST);
}

Status replace_by(const std::string& fresh, const std::string& target) {
  if (std::rename(fresh.c_str(), target.c_str()) == 0) return ok_status();
  // Saved first, since unlink may overwrite errno.
  const int error = errno;
  unlink(fresh.c_str());
  return failed(error);
}

namespace {

bool refused_kind(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISDIR(mode); }

Failure refuse(mode_t mode) { return {not_regular_file(mode), EINVAL}; }

}  // namespace

Result<UniqueFile> open_regular_file(const char* name, const char* mode) {
  // Whatever is not "a" opens for reading only.
  const bool append = std::strcmp(mode, "a") == 0;
  Result<OpenedFile> opened =
      open_without_blocking(name, append ? O_WRONLY | O_APPEND | O_CREAT : O_RDONLY);
  if (!opened.ok()) {
    const int error = opened.failure().error;
    // A FIFO opened for writing with nobody reading it fails with ENXIO:
    // what it is says more than that.
    struct stat st {};
    if (error == ENXIO && stat(name, &st) == 0 && refused_kind(st.st_mode)) {
      return refuse(st.st_mode);
    }
    return opened.failure();
  }
  // A FIFO or a folder opens for reading without an error, so its kind has to be looked at here.
  if (refused_kind(opened->status.st_mode)) return refuse(opened->status.st_mode);
  // Only now that a FIFO is ruled out may reads block again.
  clear_nonblocking(opened->fd.get());
  return stream_on(std::move(opened->fd), mode);
}

Status appendable(const char* name) {
  // Without O_CREAT a missing file gives ENOENT and is not made.
  const Result<OpenedFile> opened = open_without_blocking(name, O_WRONLY | O_APPEND);
  if (opened.ok()) {
    const mode_t kind = opened->status.st_mode;
    return refused_kind(kind) ? Status(refuse(kind)) : ok_status();
  }
  const int error = opened.failure().error;
  struct stat st {};
  if ((error == ENXIO || error == EISDIR) && stat(name, &st) == 0 && refused_kind(st.st_mode)) {
    return refuse(st.st_mode);
  }
  if (error != ENOENT) return failed(error);
  // Making a new entry takes both write and search permission on the folder.
  if (access(".", W_OK | X_OK) != 0) {
    const int folder_error = errno;
    return Failure{std::string("it is not there, and this folder takes no new file: ") +
                       std::strerror(folder_error),
                   folder_error};
  }
  return ok_status();
}

}  // namespace chronex
