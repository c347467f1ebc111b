// chronex-history: the report, and on request the picture, of the calls
// logged in the current folder's chronex.dif, with chronex.state's and
// chronex.cfg's help, and chrony's logs where a folder is named for them.
#ifndef CHRONEX_HISTORY_HISTORY_H_
#define CHRONEX_HISTORY_HISTORY_H_

#include <ostream>
#include <string>
#include <vector>

namespace chronex {

// Exit statuses.
inline constexpr int kHistoryShown = 0;
inline constexpr int kHistoryUsage = 1;       // the arguments are wrong
inline constexpr int kHistoryUnreadable = 2;  // a file it needs cannot be read
inline constexpr int kHistoryNotDrawn = 3;    // the report was shown, the picture not drawn

// Runs chronex-history with `args` (without the program's name) in the
// current folder: the report to `out`, warnings and errors to `err`.
[[nodiscard]] int run_history(const std::vector<std::string>& args, std::ostream& out,
                              std::ostream& err);

}  // namespace chronex

#endif  // CHRONEX_HISTORY_HISTORY_H_
