// Writing chronex.cfg: created, empty, before the first question, and
// written in one go after the last, so a dialogue broken off in between
// leaves an empty file and never a half-written one.
//
// The file is a DOS text file: every line end is written as CR LF, and the
// last line, line 5, has none.
#ifndef CHRONEX_CFGGEN_CONFIG_FILE_H_
#define CHRONEX_CFGGEN_CONFIG_FILE_H_

#include <cstdio>
#include <memory>

#include "cfggen/generator.h"

namespace chronex::cfggen {

// An open file, closed when dropped.
using ConfigFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Creates chronex.cfg, or empties the one there. When it cannot be, prints
// " open for write failed." and ends through the fatal stop.
ConfigFile create_config_file(Generator& generator);

// Writes the five lines from generator.answers and closes the file. Returns
// the exit status: 0, or 255 when the close fails.
int write_config_file(Generator& generator, ConfigFile file);

}  // namespace chronex::cfggen

#endif  // CHRONEX_CFGGEN_CONFIG_FILE_H_
