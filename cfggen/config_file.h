// Writing chronex.cfg without ever losing a working one.
//
// The new file is created beside chronex.cfg before the first question (so a
// folder where nothing can be created stops the dialogue at once), written in
// one go after the last answer, forced to disk and only then put in place of
// chronex.cfg. An existing file the user chose to keep becomes config.old at
// that same moment. A dialogue broken off in between (the input ends, the
// user stops, a signal, even SIGKILL) leaves chronex.cfg, or its absence,
// exactly as it was, and no other file: the new file has no name until it is
// complete (O_TMPFILE), and is then linked in. Only on a file system without
// O_TMPFILE does it get a name of its own, chronex.cfg.XXXXXX, which the
// ways of ending that can be caught (the end of input, SIGINT, SIGTERM,
// SIGHUP, SIGPIPE) remove.
//
// The file is a DOS text file: every line end is written as CR LF, and the
// last line, line 5, has none.
#ifndef CHRONEX_CFGGEN_CONFIG_FILE_H_
#define CHRONEX_CFGGEN_CONFIG_FILE_H_

#include <cstdio>
#include <string>
#include <utility>

#include "cfggen/generator.h"
#include "common/file_owners.h"
#include "common/result.h"

namespace chronex::cfggen {

// The new file while the dialogue runs; removed when dropped unfinished.
class ConfigFile {
 public:
  // `path` is the new file's own name, empty for a file without one;
  // `target` the file it will replace.
  ConfigFile(UniqueFile file, std::string path, std::string target);
  ~ConfigFile();
  ConfigFile(ConfigFile&& other) noexcept;
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;

  std::FILE* stream() const { return file_.get(); }
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] const std::string& target() const { return target_; }
  // How messages name the new file: "the new chronex.cfg", or with a name
  // of its own "chronex.cfg.a1B2c3, the new chronex.cfg".
  [[nodiscard]] std::string name() const;

  // Writes `text`, forces it to disk and closes the stream; fails with the
  // errno of the failure.
  [[nodiscard]] Status write_and_close(const std::string& text);
  // Puts the written file in place of the target; fails with the errno of
  // the failure, the target then as it was.
  [[nodiscard]] Status put_in_place();

  // The names the file it replaces has besides the target (hard links),
  // which keep the old text.
  void set_other_names(int count) { other_names_ = count; }
  [[nodiscard]] int other_names() const { return other_names_; }

 private:
  void drop();

  UniqueFile file_;
  UniqueFd kept_fd_;  // a file without a name, closed as a stream but not yet linked
  std::string path_;  // the file's own name; empty without one, once in place or moved away
  std::string target_;
  int other_names_ = 0;
};

// Creates the new file beside chronex.cfg. When it cannot be, prints
// " open for write failed." and ends through the fatal stop.
[[nodiscard]] ConfigFile create_config_file(Generator& generator);

// The new file for `target` in its folder, without a name when
// `anonymous` and the file system allows it, else as target.XXXXXX. Fails
// with the errno of the last way tried when neither can be made.
[[nodiscard]] Result<ConfigFile> open_new_file(const std::string& target, bool anonymous);

// Writes the five lines from generator.answers, forces them to disk, gives
// an existing chronex.cfg the name config.old when generator.keep_old asks
// for it, and renames the new file into place. Returns the exit status: 0;
// 1 when config.old has been taken meanwhile (" attempt to rename failed");
// 255 when the file cannot be written, closed or put in place. Whenever it
// is not 0, chronex.cfg is as it was.
[[nodiscard]] int write_config_file(Generator& generator, ConfigFile file);

// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE remove an unfinished new file
// that has a name before they end the program as they would have.
void remove_unfinished_file_on_signals();

}  // namespace chronex::cfggen

#endif  // CHRONEX_CFGGEN_CONFIG_FILE_H_
