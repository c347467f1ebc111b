// The help paragraphs of chroncfg, one for each question, printed when the
// user answers "?".
//
// Every line begins with a line end and has none at its end: printed one
// after the other with nothing between them, they start the paragraph on a
// new screen line, show one stored line per screen line, and leave the
// cursor behind the last, where the question's first prompt line (which
// begins with a line end of its own) follows.
#ifndef CHRONEX_CFGGEN_HELP_TEXTS_H_
#define CHRONEX_CFGGEN_HELP_TEXTS_H_

#include <string>
#include <vector>

namespace chronex::cfggen {

using Paragraph = std::vector<std::string>;

extern const Paragraph kHelpExistingFile;
extern const Paragraph kHelpDialingMode;      // 1a
extern const Paragraph kHelpOutsideLine;      // 1b
extern const Paragraph kHelpLongDistance;     // 1c
extern const Paragraph kHelpAccountingCodes;  // 1d
extern const Paragraph kHelpSerialPort;       // 2a
extern const Paragraph kHelpModemResponses;   // 2b
extern const Paragraph kHelpSpeed;            // 2c
extern const Paragraph kHelpPulse;            // 2d
extern const Paragraph kHelpSetClocks;        // 2e
extern const Paragraph kHelpDifferenceFile;   // 2f
extern const Paragraph kHelpTimeZone;         // 3
extern const Paragraph kHelpDaylightSaving;   // 4
extern const Paragraph kHelpCmosClock;        // 5

}  // namespace chronex::cfggen

#endif  // CHRONEX_CFGGEN_HELP_TEXTS_H_
