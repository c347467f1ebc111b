// What chroncfg does with a chronex.cfg that is already there, before it
// writes a new one: overwrite it, stop, or keep it as config.old.
#ifndef CHRONEX_CFGGEN_EXISTING_FILE_H_
#define CHRONEX_CFGGEN_EXISTING_FILE_H_

#include "cfggen/generator.h"

namespace chronex::cfggen {

// Asks about an existing chronex.cfg until the user settles it. Returns when
// the new file may be created: there was none, the user chose to overwrite
// it, or to keep it as config.old (generator.keep_old; the name must be free
// now, the rename waits for the new file). Stop, a failing close and a
// config.old already there end the run with status 1 and nothing written.
void settle_existing_file(Generator& generator);

}  // namespace chronex::cfggen

#endif  // CHRONEX_CFGGEN_EXISTING_FILE_H_
