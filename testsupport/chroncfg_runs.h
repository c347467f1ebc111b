// For the tests of chroncfg: a whole dialogue run from scripted input, and
// what it left in the current folder. Every test runs in a scratch folder of
// its own (InScratchFolder), since chroncfg works on files in the current
// folder.
#ifndef CHRONEX_TESTSUPPORT_CHRONCFG_RUNS_H_
#define CHRONEX_TESTSUPPORT_CHRONCFG_RUNS_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "cfggen/chroncfg.h"
#include "testsupport/scratch_folder.h"

namespace chronex::cfggen {

// What one run of chroncfg did.
struct RunResult {
  int status;
  std::string out;
  std::string err;
};

inline RunResult run_with_input(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int status = run_chroncfg(in, out, err);
  return {status, out.str(), err.str()};
}

// The bytes of a file, or "<absent>" when there is none.
inline std::string file_bytes(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    return "<absent>";
  }
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Files in the current folder other than chronex.cfg and config.old, as a
// list of names: an unfinished new file that was left behind.
inline std::string leftover_files() {
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name != "chronex.cfg" && name != "config.old") names += name + " ";
  }
  return names;
}

}  // namespace chronex::cfggen

#endif  // CHRONEX_TESTSUPPORT_CHRONCFG_RUNS_H_
