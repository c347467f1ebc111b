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

bool written_and_closed(std::FILE* file, const std::string& text) {
  bool good = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  good = std::fflush(file) == 0 && good;
  good = fsync(fileno(file)) == 0 && good;
  return std::fclose(file) == 0 && good;
}

}  // namespace

ConfigFile::ConfigFile(std::FILE* file, std::string path, std::string target)
    : file_(file), path_(std::move(path)), target_(std::move(target)) {
  set_unfinished(path_);
}

ConfigFile::ConfigFile(ConfigFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      path_(std::exchange(other.path_, "")),
      target_(std::move(other.target_)) {}

ConfigFile::~ConfigFile() { drop(); }

void ConfigFile::drop() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!path_.empty()) unlink(path_.c_str());
  unfinished_path[0] = '\0';
  path_.clear();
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

// The file the new one replaces. A chronex.cfg that is a symbolic link (a
// site that keeps its settings elsewhere) stays a link when it is
// overwritten: the file it points to is replaced, so the new file is made
// beside that one. When the old file is kept as config.old, the link itself
// is what gets that name, and chronex.cfg becomes a file of its own.
std::string replaced_file(bool keep_old) {
  struct stat status;
  if (keep_old || lstat(kConfigFileName, &status) != 0 || !S_ISLNK(status.st_mode)) {
    return kConfigFileName;
  }
  char* target = realpath(kConfigFileName, nullptr);
  if (target == nullptr) return kConfigFileName;
  std::string path = target;
  std::free(target);
  return path;
}

}  // namespace

ConfigFile create_config_file(Generator& generator) {
  if (!generator.keep_old && read_only_config()) {
    print(generator, "\n open for write failed.\n\n");
    abnormal_end(generator);
  }
  std::string target = replaced_file(generator.keep_old);
  std::string path = target + ".XXXXXX";
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  std::FILE* file = nullptr;
  if (fd >= 0 && (fchmod(fd, created_file_mode()) != 0 || (file = fdopen(fd, "w")) == nullptr)) {
    error = errno;
    close(fd);
    unlink(path.c_str());
  }
  if (file == nullptr) {
    print(generator, "\n open for write failed.\n\n");
    reason(generator, "cannot create %s, the new %s: %s", path.c_str(), kConfigFileName,
           std::strerror(error));
    abnormal_end(generator);
  }
  return ConfigFile(file, path, target);
}

int write_config_file(Generator& generator, ConfigFile file) {
  const Answers& a = generator.answers;
  const std::string text = format("%s\n%1d%c%c%c%c%c", a.dial_text.c_str(), a.port, a.echo, a.speed,
                                  a.pulse, a.set, a.file) +
                           format("\n%s\n%1d\n%1d", a.time_zone.c_str(), a.daylight_saving, a.cmos);
  if (!written_and_closed(file.release_stream(), with_crlf(text))) {
    reason(generator, "cannot write %s, the new %s: %s", file.path().c_str(), kConfigFileName,
           std::strerror(errno));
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
  if (std::rename(file.path().c_str(), file.target().c_str()) != 0) {
    reason(generator, "cannot rename %s to %s: %s", file.path().c_str(), file.target().c_str(),
           std::strerror(errno));
    return 255;
  }
  file.committed();
  return 0;
}

void remove_unfinished_file_on_signals() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal_number, remove_and_end);
}

}  // namespace chronex::cfggen
