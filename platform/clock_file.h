// A clock file: two virtual clocks that an ordinary user may set.
//
// The file holds text lines "dos SECONDS" and "cmos SECONDS": each clock's
// offset from the system clock in seconds (decimal, may be negative and
// fractional; a positive offset means the virtual clock is ahead). A missing
// file or line counts as 0. Setting a clock rewrites the file through a new
// file renamed over the old one, so a reader never sees half of it; the new
// file has a random name (<file>.new.<six random letters and digits>) and is created afresh,
// never through a symbolic link that someone laid in the folder. With such
// a file a whole call can set "the computer's clocks" without privileges and
// without touching the machine's own. The CMOS clock reads in whole seconds
// and, like a PC's RTC, keeps the phase of its seconds when it is set. It
// holds fields as an RTC does: its offset is that of its fields, read as UTC,
// so for an RTC that keeps UTC it is the offset of the instant it shows, and
// for one that keeps local time (hardware_clock_mode.h) it includes the
// zone's offset.
//
// Only a regular file (or a symbolic link to one) is a clock file: a FIFO
// would block every read while the call is on line, a folder or a device
// holds no offsets. Such a path is refused, with its reason, and so is a
// file that is there but cannot be read (no permission, no descriptor
// left): neither clock can then be read, and neither set, since setting one
// rewrites the other's offset too. A reading never falls back to the system
// clock: a clock that was not read must not look right. An offset beyond
// what a clock can hold (more than about 317 years) counts as 0, like a
// non-number: it would overflow the microseconds. Setting a clock through a
// symbolic link rewrites the file the link points to; the link stays.
#ifndef CHRONEX_PLATFORM_CLOCK_FILE_H_
#define CHRONEX_PLATFORM_CLOCK_FILE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "common/reasons.h"
#include "common/result.h"
#include "platform/clocks.h"

namespace chronex {

// Offsets of the two virtual clocks from the system clock, in microseconds;
// positive: the virtual clock is ahead.
struct ClockOffsets {
  int64_t dos_us = 0;
  int64_t cmos_us = 0;
};

// The largest offset a clock file may hold, in seconds.
inline constexpr double kMaxOffsetSeconds = 1e10;

// Reads the offsets from the file at `path`; a missing file or line, and a
// value that is no number or beyond kMaxOffsetSeconds, give 0. Fails when
// the file is there but cannot be read ("cannot read the clock file P: ..."),
// or is not a regular file.
[[nodiscard]] Result<ClockOffsets> read_clock_offsets(const std::string& path);

// Writes both offsets to the file `path` names, through its symbolic links
// (via a new file of a random name beside it and a rename). Fails when the
// file cannot be written or is not a regular file ("cannot write the clock
// file P: ..."); the old file is then unchanged.
[[nodiscard]] Status write_clock_offsets(const std::string& path, const ClockOffsets& offsets);

// Succeeds when `path` is missing or names a regular file; otherwise fails
// with a word for what it is ("a FIFO", "a folder").
[[nodiscard]] Status clock_file_usable(const std::string& path);

class ClockFile : public Clocks {
 public:
  explicit ClockFile(std::string path, Reasons* reasons = nullptr)
      : path_(std::move(path)), reasons_(reasons) {}

  [[nodiscard]] std::optional<int64_t> dos_now_us() override;
  [[nodiscard]] bool dos_set_us(int64_t unix_us) override;
  [[nodiscard]] std::optional<LocalTime> cmos_read() override;
  [[nodiscard]] bool cmos_write(const LocalTime& fields) override;
  // The virtual CMOS clock keeps whole seconds from whenever it is set.
  [[nodiscard]] int64_t cmos_write_phase_us() override { return -1; }

 private:
  // The offsets now; none, with the reason reported, when the file cannot
  // be read or the path is not a regular file.
  [[nodiscard]] std::optional<ClockOffsets> offsets();

  // Writes the offsets, reporting a failure.
  [[nodiscard]] bool write(const ClockOffsets& offsets);
  void report(const std::string& text);

  std::string path_;
  Reasons* reasons_;
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_CLOCK_FILE_H_
