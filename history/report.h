// The report of a site's history, as text for a terminal or a mail.
#ifndef CHRONEX_HISTORY_REPORT_H_
#define CHRONEX_HISTORY_REPORT_H_

#include <string>

#include "history/site_history.h"

namespace chronex {

// An offset as the report and the picture's notes show it: "+0.28 s", or
// for one of ten minutes or more, "-3 d 00 h".
[[nodiscard]] std::string offset_text(double seconds);

[[nodiscard]] std::string history_report(const SiteHistory& history);

}  // namespace chronex

#endif  // CHRONEX_HISTORY_REPORT_H_
