// The kinds of line chronex writes on standard error. Everything it says
// there is a whole line of one of three kinds: an error (the run went wrong,
// its exit status is not 0), a warning (something failed that the call could
// do without) or news (the summary of a call that did all it was asked).
#ifndef CHRONEX_MACHINE_SEVERITY_H_
#define CHRONEX_MACHINE_SEVERITY_H_

namespace chronex {

// The values are the journal's (syslog's) priority numbers.
enum class Severity { kError = 3, kWarning = 4, kInfo = 6 };

}  // namespace chronex

#endif  // CHRONEX_MACHINE_SEVERITY_H_
