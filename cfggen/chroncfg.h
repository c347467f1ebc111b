// chroncfg, the configuration generator: asks the user how chronex is to
// call the time service and what it is to do with the time, and writes the
// answers to chronex.cfg in the current directory.
#ifndef CHRONEX_CFGGEN_CHRONCFG_H_
#define CHRONEX_CFGGEN_CHRONCFG_H_

#include <iosfwd>

namespace chronex::cfggen {

// One run of chroncfg: answers read from `in`, the dialogue written to `out`,
// the fatal stop's notice to `err`. Returns the exit status: 0 when
// chronex.cfg was written and closed; 1 when the user stopped, an existing
// file could not be closed or renamed, or the input ended; 3 when
// chronex.cfg could not be created; 255 when closing it failed.
[[nodiscard]] int run_chroncfg(std::istream& in, std::ostream& out, std::ostream& err);

// The program with its command line: a first argument "--help" or "-h"
// prints the usage text and "--version" the version, both with status 0 and
// no file touched; anything else is ignored and the dialogue runs.
[[nodiscard]] int run_chroncfg(int argc, const char* const argv[], std::istream& in,
                               std::ostream& out, std::ostream& err);

}  // namespace chronex::cfggen

#endif  // CHRONEX_CFGGEN_CHRONCFG_H_
