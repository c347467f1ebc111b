#include "platform/hardware_clock_mode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_owners.h"
#include "common/safe_file.h"
#include "common/time_units.h"

namespace chronex {
namespace {

// hwclock writes three short lines; anything beyond this is not its file.
constexpr size_t kMaxAdjtimeBytes = 4096;

// The file's first kMaxAdjtimeBytes, read without waiting on a FIFO; empty
// when it is missing, unreadable or no regular file (said to `reasons`).
std::string bounded_text(const std::string& path, Reasons* reasons) {
  const Result<OpenedFile> opened = open_without_blocking(path, O_RDONLY);
  if (!opened.ok()) {
    const int error = opened.failure().error;
    if (error != ENOENT) report_error(reasons, "cannot read the adjtime file " + path, error);
    return "";
  }
  const UniqueFd& fd = opened->fd;
  const struct stat& st = opened->status;
  std::string text;
  if (!S_ISREG(st.st_mode)) {
    if (reasons != nullptr) {
      reasons->report("adjtime file " + path + " is " + not_regular_file(st.st_mode) +
                          ": the RTC is taken to keep UTC",
                      Severity::kWarning);
    }
  } else {
    char buffer[kMaxAdjtimeBytes];
    for (ssize_t n; text.size() < sizeof buffer &&
                    (n = read(fd.get(), buffer, sizeof buffer - text.size())) > 0;) {
      text.append(buffer, static_cast<size_t>(n));
    }
  }
  return text;
}

}  // namespace

HardwareClockMode hardware_clock_mode(const std::string& path, Reasons* reasons) {
  const std::string text = bounded_text(path, reasons);
  // The third line, whole: a line cut short by the bound or the end of the
  // text counts only when the file ends there.
  size_t start = 0;
  for (int number = 1; number < 3; ++number) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) return HardwareClockMode::kUtc;
    start = end + 1;
  }
  std::string line = text.substr(start, text.find('\n', start) - start);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line == "LOCAL" ? HardwareClockMode::kLocal : HardwareClockMode::kUtc;
}

LocalTime rtc_fields_of(HardwareClockMode mode, int64_t unix_seconds) {
  const int64_t unix_us = unix_seconds * kMicrosPerSecond;
  return mode == HardwareClockMode::kLocal ? local_time_of(unix_us) : fields_in_zone(unix_us, 0);
}

std::optional<int64_t> rtc_instant_of(HardwareClockMode mode, const LocalTime& fields,
                                      int64_t near_unix_seconds) {
  LocalTime whole = fields;
  whole.microsecond = 0;
  if (mode != HardwareClockMode::kLocal) return unix_time_in_zone(whole, 0) / kMicrosPerSecond;
  const std::optional<int64_t> unix_us = unix_time_of(whole, near_unix_seconds * kMicrosPerSecond);
  if (!unix_us) return std::nullopt;
  return *unix_us / kMicrosPerSecond;
}

}  // namespace chronex
