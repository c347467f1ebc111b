// The one reporter of chronex: every line it writes on standard error is
// built here, so that each says who speaks and each is said once.
//
// The client reports a failure in its own fixed words ("Computer clock could
// not be set.", or a modem that shows no CTS) which cannot tell a missing
// device from a refused permission. The PC's parts therefore name the file and
// the system's reason here, one line "chronex: ..." each; the client's own
// reasons and the call's summary take the same way, and so does the
// console's note on output it had to drop. The same failure recurs at every
// poll or every clock reading, so each distinct line is written once per run.
#ifndef CHRONEX_COMMON_REASONS_H_
#define CHRONEX_COMMON_REASONS_H_

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "common/journal.h"

namespace chronex {

class Reasons {
 public:
  using Writer = std::function<void(Severity, std::string_view)>;
  // Builds the line for `text` for a part that writes it itself (see
  // line_maker); empty when that line was written before.
  using LineMaker = std::function<std::string(std::string_view text)>;

  explicit Reasons(Writer write);

  // Writes "chronex: ", `text` and a line end, unless that line was written
  // before. A failure is an error unless the call can do without what
  // failed.
  void report(std::string_view text, Severity severity = Severity::kError);

  // As report, with ": " and the system's text for `error` (an errno) after
  // `what`.
  void report_error(const std::string& what, int error, Severity severity = Severity::kError);

  // Writes `line`, a whole line in its own words with its line end (the
  // fatal stop's notice), unless it was written before.
  void report_line(std::string_view line, Severity severity);

  // The maker of "chronex: " lines for a part that writes them itself, from
  // a thread of its own (the console writer). It shares this reporter's
  // record of lines written, and stays usable after this object is gone.
  [[nodiscard]] LineMaker line_maker() const;

 private:
  // The lines written so far; shared with the line makers.
  struct Written {
    std::mutex mutex;
    std::set<std::string, std::less<>> lines;
    // True the first time `line` comes.
    bool first(const std::string& line);
  };

  Writer write_;
  std::shared_ptr<Written> written_;
};

// Reports through `reasons` when it is not null: parts of the PC that tests
// build without one stay silent.
inline void report_error(Reasons* reasons, const std::string& what, int error,
                         Severity severity = Severity::kError) {
  if (reasons != nullptr) reasons->report_error(what, error, severity);
}

}  // namespace chronex

#endif  // CHRONEX_COMMON_REASONS_H_
