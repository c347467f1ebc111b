// chronex.cfg is read here for its zone only, as chronex reads it: carriage
// returns dropped, line 3 a zone letter or a whole number of hours
// (common/config_format.h), then two integers anywhere in the rest
// (daylight saving, the CMOS clock).
#include "history/site_zone.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "common/config_format.h"
#include "history/text_file.h"

namespace chronex {
namespace {

// An optionally signed decimal integer at `*at`, moving past it.
bool read_integer(const std::string& text, size_t* at, long* value) {
  size_t i = *at;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  long magnitude = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), 100000L);
  }
  *value = negative ? -magnitude : magnitude;
  *at = i;
  return true;
}

}  // namespace

std::optional<SiteZone> site_zone_of(const std::string& raw, std::string* why) {
  std::string text;
  for (char c : raw) {
    if (c != '\r') text += c;
  }
  size_t at = 0;
  for (int line = 1; line < 3; ++line) {
    at = text.find('\n', at);
    if (at == std::string::npos) {
      *why = "chronex.cfg ends before its line 3, the time zone";
      return std::nullopt;
    }
    ++at;
  }
  SiteZone zone;
  zone.built_in = false;
  const ZoneLetter* letter =
      zone_of_letter(at < text.size() ? static_cast<unsigned char>(text[at]) : EOF);
  const bool lettered = letter != nullptr;
  if (lettered) zone.utcdif = letter->utc_offset_hours;
  long value = 0;
  if (!lettered && (!read_integer(text, &at, &value) || value < -kMaxUtcOffsetHours ||
                    value > kMaxUtcOffsetHours)) {
    *why = "chronex.cfg's line 3 is not a time zone";
    return std::nullopt;
  }
  if (!lettered) zone.utcdif = static_cast<int>(value);
  at = text.find('\n', at);
  while (at != std::string::npos && at < text.size() &&
         std::isspace(static_cast<unsigned char>(text[at]))) {
    ++at;
  }
  if (at == std::string::npos || !read_integer(text, &at, &value)) {
    *why = "chronex.cfg's line 4 is not the daylight-saving flag";
    return std::nullopt;
  }
  zone.daylight_saving = value != 0;
  return zone;
}

std::optional<SiteZone> read_site_zone(const std::string& path, std::string* why) {
  std::string text;
  if (!read_text_file(path, &text, why)) {
    if (errno == ENOENT) return SiteZone{};
    return std::nullopt;
  }
  return site_zone_of(text, why);
}

std::string zone_text(const SiteZone& zone) {
  std::string text =
      zone.utcdif == 0 ? "UTC" : (zone.utcdif > 0 ? "UTC+" : "UTC") + std::to_string(zone.utcdif);
  text +=
      zone.daylight_saving ? ", with the service's daylight-saving hour" : ", no daylight saving";
  if (zone.built_in) text += " (no chronex.cfg: chronex's built-in zone)";
  return text;
}

}  // namespace chronex
