// Questions 1a to 1d of chroncfg: how the service is dialled, which becomes
// the dial text, line 1 of chronex.cfg.
//
// For tone or pulse dialing the dial text is the mode letter, the outside
// line part, the long-distance part, a blank, the first three digits of the
// service's number, a blank and its last four digits, and a comma and the
// accounting codes when there are any; for manual
// dialing it is "Manual Dialing". The client refuses a line 1 longer than 25
// characters, so typed parts that would make it longer are refused here.
#ifndef CHRONEX_CFGGEN_DIAL_QUESTIONS_H_
#define CHRONEX_CFGGEN_DIAL_QUESTIONS_H_

#include "cfggen/generator.h"

namespace chronex::cfggen {

// Asks 1a and, for tone or pulse dialing, 1b to 1d; sets answers.dial_text.
void ask_dial_text(Generator& generator);

}  // namespace chronex::cfggen

#endif  // CHRONEX_CFGGEN_DIAL_QUESTIONS_H_
