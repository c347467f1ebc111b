// A clock file: two virtual clocks that an ordinary user may set.
//
// The file holds text lines "dos SECONDS" and "cmos SECONDS": each clock's
// offset from the system clock in seconds (decimal, may be negative and
// fractional; a positive offset means the virtual clock is ahead). A missing
// file or line counts as 0. Setting a clock rewrites the file through a new
// file renamed over the old one, so a reader never sees half of it. With such
// a file a whole call can set "the computer's clocks" without privileges and
// without touching the machine's own. The CMOS clock reads in whole seconds
// and, like a PC's RTC, keeps the phase of its seconds when it is set.
#ifndef CHRONEX_PLATFORM_CLOCK_FILE_H_
#define CHRONEX_PLATFORM_CLOCK_FILE_H_

#include <cstdint>
#include <string>

#include "platform/clocks.h"
#include "platform/reasons.h"

namespace chronex {

// Offsets of the two virtual clocks from the system clock, in microseconds;
// positive: the virtual clock is ahead.
struct ClockOffsets {
  int64_t dos_us = 0;
  int64_t cmos_us = 0;
};

// Reads the offsets from the file at `path`; a missing file or line gives 0.
// A file that is there but cannot be read gives 0 too, and is reported to
// `reasons` when there is one.
ClockOffsets read_clock_offsets(const std::string& path, Reasons* reasons = nullptr);

// Writes both offsets to `path` (via `path`.new and a rename). False when the
// file cannot be written, which is reported to `reasons` when there is one;
// the old file is then unchanged.
bool write_clock_offsets(const std::string& path, const ClockOffsets& offsets,
                         Reasons* reasons = nullptr);

class ClockFile : public Clocks {
 public:
  explicit ClockFile(std::string path, Reasons* reasons = nullptr)
      : path_(std::move(path)), reasons_(reasons) {}

  int64_t dos_now_us() override;
  bool dos_set_us(int64_t unix_us) override;
  bool cmos_read(LocalTime* time) override;
  bool cmos_write(const LocalTime& time) override;

 private:
  std::string path_;
  Reasons* reasons_;
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_CLOCK_FILE_H_
