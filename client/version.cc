#include "client/version.h"

namespace chronex {

// __DATE__ pads a one-digit day with a blank ("Dec  5 2026"), as the
// compilers of the programs' own time did.
const char* build_date() { return __DATE__; }

}  // namespace chronex
