// The reasons behind the Linux PC's failures, for standard error.
//
// The client reports a failure in its own fixed words ("Computer clock could
// not be set.", or a modem that shows no CTS) which cannot tell a missing
// device from a refused permission. The PC's parts therefore name the file and
// the system's reason here, one line "chronex: ..." each. The same failure
// recurs at every poll or every clock reading, so each distinct line is
// written once per run.
#ifndef CHRONEX_PLATFORM_REASONS_H_
#define CHRONEX_PLATFORM_REASONS_H_

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "platform/journal.h"

namespace chronex {

class Reasons {
 public:
  using Writer = std::function<void(Severity, std::string_view)>;
  explicit Reasons(Writer write) : write_(std::move(write)) {}

  // Writes "chronex: ", `text` and a line end, unless that line was written
  // before. A failure is an error unless the call can do without what
  // failed.
  void report(const std::string& text, Severity severity = Severity::kError);

  // As report, with ": " and the system's text for `error` (an errno) after
  // `what`.
  void report_error(const std::string& what, int error, Severity severity = Severity::kError);

 private:
  Writer write_;
  std::set<std::string> written_;
};

// Reports through `reasons` when it is not null: parts of the PC that tests
// build without one stay silent.
inline void report_error(Reasons* reasons, const std::string& what, int error,
                         Severity severity = Severity::kError) {
  if (reasons != nullptr) reasons->report_error(what, error, severity);
}

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_REASONS_H_
