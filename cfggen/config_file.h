// Writing chronex.cfg without ever losing a working one.
//
// The new file is created under a name of its own beside chronex.cfg before
// the first question (so a folder where nothing can be created stops the
// dialogue at once), written in one go after the last answer, forced to
// disk and only then renamed over chronex.cfg. An existing file the user
// chose to keep becomes config.old at that same moment. A dialogue broken
// off in between (the input ends, the user stops, a signal) removes the new
// file and leaves chronex.cfg, or its absence, exactly as it was.
//
// The file is a DOS text file: every line end is written as CR LF, and the
// last line, line 5, has none.
#ifndef CHRONEX_CFGGEN_CONFIG_FILE_H_
#define CHRONEX_CFGGEN_CONFIG_FILE_H_

#include <cstdio>
#include <string>
#include <utility>

#include "cfggen/generator.h"

namespace chronex::cfggen {

// The new file while the dialogue runs; removed when dropped unfinished.
class ConfigFile {
 public:
  // `path` is the new file's own name; `target` the file it will replace.
  ConfigFile(std::FILE* file, std::string path, std::string target);
  ~ConfigFile();
  ConfigFile(ConfigFile&& other) noexcept;
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;

  // The stream, handed over to be written and closed by the caller.
  std::FILE* release_stream() { return std::exchange(file_, nullptr); }
  const std::string& path() const { return path_; }
  const std::string& target() const { return target_; }
  // The file is in place: nothing is left to remove.
  void committed() { path_.clear(); }

 private:
  void drop();

  std::FILE* file_;
  std::string path_;  // empty once committed, or moved away
  std::string target_;
};

// Creates the new file beside chronex.cfg. When it cannot be, prints
// " open for write failed." and ends through the fatal stop.
ConfigFile create_config_file(Generator& generator);

// Writes the five lines from generator.answers, forces them to disk, gives
// an existing chronex.cfg the name config.old when generator.keep_old asks
// for it, and renames the new file into place. Returns the exit status: 0;
// 1 when config.old has been taken meanwhile (" attempt to rename failed");
// 255 when the file cannot be written, closed or put in place. Whenever it
// is not 0, chronex.cfg is as it was.
int write_config_file(Generator& generator, ConfigFile file);

// Makes SIGINT, SIGTERM and SIGHUP remove an unfinished new file before
// they end the program as they would have.
void remove_unfinished_file_on_signals();

}  // namespace chronex::cfggen

#endif  // CHRONEX_CFGGEN_CONFIG_FILE_H_
