// Questions 2a to 5 of chroncfg: the modem and port, what the client does
// with the received time, and the local time zone; they become lines 2 to 5
// of chronex.cfg.
#ifndef CHRONEX_CFGGEN_OPTION_QUESTIONS_H_
#define CHRONEX_CFGGEN_OPTION_QUESTIONS_H_

#include "cfggen/generator.h"

namespace chronex::cfggen {

// Asks 2a to 2f: the port and the five option letters of line 2.
void ask_line_options(Generator& generator);

// Asks 3 to 5: the time zone, the daylight-saving flag and the CMOS flag.
void ask_time_questions(Generator& generator);

}  // namespace chronex::cfggen

#endif  // CHRONEX_CFGGEN_OPTION_QUESTIONS_H_
