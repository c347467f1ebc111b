/*
 * Judges, line by line, whether a time code can be trusted.
 */
#include "client/measured_lines.h"

namespace chronex {

void MeasuredLines::observe(bool usable, uint8_t last) {
  last_measured_ = last == '#';
  began_ = last_measured_ && !measures_;
  if (last_measured_) measures_ = true;
  found_unmeasured_ = false;
  // Unusable lines count too; the count only grows, so it equals 9 on one line at most.
  if (last == '*' && !measures_ && ++unmeasured_lines_ == kLinesBeforeUnmeasured + 1) {
    found_unmeasured_ = true;
  }
  const bool unmeasured_service = !measures_ && unmeasured_lines_ > kLinesBeforeUnmeasured;
  trusted_ = usable && (measures_ ? last_measured_ : unmeasured_service);
}

}  // namespace chronex
