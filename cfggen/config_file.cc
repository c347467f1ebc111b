#include "cfggen/config_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/config_format.h"
#include "common/safe_file.h"
#include "common/text_format.h"

namespace chronex::cfggen {

namespace {

// The name of the unfinished file, for the signal handler: a fixed buffer,
// since the handler may read nothing that is being built while it runs.
char unfinished_path[PATH_MAX + 8];

void set_unfinished(const std::string& path) {
  std::strncpy(unfinished_path, path.c_str(), sizeof unfinished_path - 1);
}

void remove_and_end(int signal_number) {
  if (unfinished_path[0] != '\0') unlink(unfinished_path);
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Line ends as a DOS text file has them.
std::string with_crlf(const std::string& text) {
  std::string crlf;
  for (const char c : text) {
    if (c == '\n') {
      crlf += '\r';
    }
    crlf += c;
  }
  return crlf;
}

// The permissions a newly created chronex.cfg always had: those the user's
// umask leaves of rw-rw-rw-.
mode_t created_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

Failure failed(int error) { return {std::strerror(error), error}; }

// Links the open file `fd`, which has no name, as `path`. Root may link it
// by its descriptor; anyone through /proc.
Status link_as(int fd, const std::string& path) {
  if (linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return ok_status();
  if (errno == EEXIST) return failed(errno);
  const std::string by_proc = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, by_proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return ok_status();
  }
  return failed(errno);
}

// A link cannot replace a file, so a file that is there is replaced by
// linking under a passing name and renaming that over it.
Status link_over(int fd, const std::string& target) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string passing =
        target + ".new" + std::to_string(getpid()) + "." + std::to_string(attempt);
    const Status linked = link_as(fd, passing);
    if (!linked.ok() && linked.failure().error == EEXIST) continue;
    if (!linked.ok()) return linked;
    if (std::rename(passing.c_str(), target.c_str()) == 0) return ok_status();
    const int rename_error = errno;
    unlink(passing.c_str());
    return failed(rename_error);
  }
  return failed(EEXIST);
}

// The folder of `path`, for a file to be made in it.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A stream for writing on `fd`, with the permissions chronex.cfg gets; or
// the failure, and `fd` closed.
Result<UniqueFile> writing_stream(UniqueFd fd) {
  if (fchmod(fd.get(), created_file_mode()) != 0) return failed(errno);
  return stream_on(std::move(fd), "w");
}

}  // namespace

ConfigFile::ConfigFile(UniqueFile file, std::string path, std::string target)
    : file_(std::move(file)), path_(std::move(path)), target_(std::move(target)) {
  set_unfinished(path_);
}

ConfigFile::ConfigFile(ConfigFile&& other) noexcept
    : file_(std::move(other.file_)),
      kept_fd_(std::move(other.kept_fd_)),
      path_(std::exchange(other.path_, "")),
      target_(std::move(other.target_)),
      other_names_(other.other_names_) {}

ConfigFile::~ConfigFile() { drop(); }

void ConfigFile::drop() {
  file_.reset();
  kept_fd_.reset();
  // Only the file with the name clears it: one moved from has none.
  if (!path_.empty()) {
    unlink(path_.c_str());
    unfinished_path[0] = '\0';
  }
  path_.clear();
}

std::string ConfigFile::name() const {
  if (path_.empty()) return "the new " + target_;
  return path_ + ", the new " + kConfigFileName;
}

Status ConfigFile::write_and_close(const std::string& text) {
  UniqueFile file = std::move(file_);
  bool good = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  good = std::fflush(file.get()) == 0 && good;
  good = fsync(fileno(file.get())) == 0 && good;
  int error = good ? 0 : errno;
  // A file without a name lives on in a descriptor of its own until it is
  // linked; the stream's close is checked like any other.
  if (path_.empty()) kept_fd_.reset(fcntl(fileno(file.get()), F_DUPFD_CLOEXEC, 0));
  const Status closed = close_file(file);
  if (!closed.ok() && error == 0) error = closed.failure().error;
  if (error == 0 && path_.empty() && !kept_fd_) error = EMFILE;
  if (error != 0) return failed(error);
  return ok_status();
}

Status ConfigFile::put_in_place() {
  // Nothing but SIGKILL may come between the two steps of a replacement.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  Status placed = ok_status();
  if (!path_.empty()) {
    placed = replace_by(path_, target_);
  } else {
    // Where there is no file yet the link alone puts it in place.
    placed = link_as(kept_fd_.get(), target_);
    if (!placed.ok() && placed.failure().error == EEXIST) {
      placed = link_over(kept_fd_.get(), target_);
    }
  }
  if (placed.ok()) {
    path_.clear();
    unfinished_path[0] = '\0';
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return placed;
}

Result<ConfigFile> open_new_file(const std::string& target, bool anonymous) {
  if (anonymous) {
    UniqueFd fd(open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd) {
      Result<UniqueFile> file = writing_stream(std::move(fd));
      if (!file.ok()) return file.failure();
      return ConfigFile(std::move(file).value(), "", target);
    }
    // A file system that cannot make such a file (EOPNOTSUPP, or EPERM where
    // the folder is gone) falls back to a name, which also gives the reason
    // a user knows when that fails too.
  }
  Result<NewFile> fresh = create_beside(target, ".", 0600);
  if (!fresh.ok()) return fresh.failure();
  Result<UniqueFile> file = writing_stream(std::move(fresh->fd));
  if (!file.ok()) {
    unlink(fresh->path.c_str());
    return file.failure();
  }
  return ConfigFile(std::move(file).value(), fresh->path, target);
}

namespace {

// Whether an existing chronex.cfg is one the user may not write. The new
// file replaces it by a rename, which the folder's permissions allow even
// then; but overwriting it in place was refused, and a read-only file is the
// user's way of saying it stays.
bool read_only_config() {
  return access(kConfigFileName, F_OK) == 0 && access(kConfigFileName, W_OK) != 0 &&
         errno == EACCES;
}

[[noreturn]] void cannot_create(Generator& generator, const std::string& what, int error) {
  print(generator, "\n open for write failed.\n\n");
  reason(generator, "cannot create %s: %s", what.c_str(), std::strerror(error));
  abnormal_end(generator);
}

// The dial text may hold an accounting code, and the old file's mode and
// owner said who may read it: the new file has them too, as far as chroncfg
// may set them, before a byte of it is written. A file with other names
// (hard links) is replaced under this name only, never written in place:
// its other names may be anyone's, even another user's file that the link
// was made to reach; they keep the old text, which chroncfg says at the end.
void keep_what_the_old_file_had(Generator& generator, ConfigFile* file) {
  struct stat old {};
  if (lstat(file->target().c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  const Status kept = keep_owner_and_mode(fileno(file->stream()), old);
  if (!kept.ok()) {
    reason(generator, "the new %s will not have %s of the old one", file->target().c_str(),
           kept.failure().why.c_str());
  }
  if (!generator.keep_old) file->set_other_names(static_cast<int>(old.st_nlink) - 1);
}

}  // namespace

// A chronex.cfg that is a symbolic link (a site that keeps its settings
// elsewhere) stays a link when it is overwritten: the file it leads to is
// replaced, or made when it is not there yet, so the new file is made beside
// that one. When the old file is kept as config.old, the link itself is what
// gets that name, and chronex.cfg becomes a file of its own.
ConfigFile create_config_file(Generator& generator) {
  if (!generator.keep_old && read_only_config()) {
    print(generator, "\n open for write failed.\n\n");
    abnormal_end(generator);
  }
  std::string target = kConfigFileName;
  if (!generator.keep_old) {
    Result<std::string> destination = link_destination(kConfigFileName);
    if (!destination.ok()) {
      const Failure& failure = destination.failure();
      if (failure.error != EACCES) cannot_create(generator, kConfigFileName, failure.error);
      print(generator, "\n open for write failed.\n\n");
      reason(generator, "will not replace the file %s leads to: %s", kConfigFileName,
             failure.why.c_str());
      abnormal_end(generator);
    }
    target = std::move(destination).value();
  }
  Result<ConfigFile> file = open_new_file(target, true);
  if (!file.ok()) cannot_create(generator, "the new " + target, file.failure().error);
  keep_what_the_old_file_had(generator, &*file);
  return std::move(file).value();
}

int write_config_file(Generator& generator, ConfigFile file) {
  const Answers& a = generator.answers;
  const std::string text = format("%s\n%1d%c%c%c%c%c", a.dial_text.c_str(), a.port, a.echo, a.speed,
                                  a.pulse, a.set, a.file) +
                           format("\n%s\n%1d\n%1d", a.time_zone.c_str(), a.daylight_saving, a.cmos);
  if (const Status written = file.write_and_close(with_crlf(text)); !written.ok()) {
    reason(generator, "cannot write %s: %s", file.name().c_str(), written.failure().why.c_str());
    return 255;
  }
  // A plain rename would silently replace a config.old that is already
  // there; this one refuses instead, so an older saved file is never lost.
  if (generator.keep_old &&
      renameat2(AT_FDCWD, kConfigFileName, AT_FDCWD, kOldConfigFileName, RENAME_NOREPLACE) != 0) {
    const int error = errno;
    print(generator, "\n attempt to rename failed\n\n");
    reason(generator, "cannot rename %s to %s: %s", kConfigFileName, kOldConfigFileName,
           std::strerror(error));
    return 1;
  }
  if (const Status placed = file.put_in_place(); !placed.ok()) {
    reason(generator, "cannot put %s in place of %s: %s", file.name().c_str(),
           file.target().c_str(), placed.failure().why.c_str());
    return 255;
  }
  if (file.other_names() > 0) {
    reason(generator,
           "%s had %d other name%s (hard links), which keep the old settings: the new file "
           "took the place of this name only",
           file.target().c_str(), file.other_names(), file.other_names() == 1 ? "" : "s");
  }
  return 0;
}

void remove_unfinished_file_on_signals() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    ::signal(signal_number, remove_and_end);
  }
}

}  // namespace chronex::cfggen
