/*
 * Finds a zone letter's table entry in either case.
 */
#include "common/config_format.h"

#include <cctype>

namespace chronex {

const ZoneLetter* zone_of_letter(int c) {
  // tolower is undefined above 255 and for negative values other than EOF.
  if (c < 0 || c > 255) return nullptr;
  for (const ZoneLetter& zone : kZoneLetters) {
    if (std::tolower(c) == zone.letter) return &zone;
  }
  return nullptr;
}

}  // namespace chronex
