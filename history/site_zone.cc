// chronex.cfg is read here for its zone only, as chronex reads it: carriage
// returns dropped, line 3 a zone letter or a whole number of hours
// (common/config_format.h), then two integers anywhere in the rest
// (daylight saving, the CMOS clock).
#include "history/site_zone.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "common/config_format.h"
#include "history/text_file.h"

namespace chronex {
namespace {

// An optionally signed decimal integer at `*at`, moving past it; none when
// there is none there.
std::optional<long> read_integer(const std::string& text, size_t* at) {
  size_t i = *at;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  long magnitude = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), 100000L);
  }
  *at = i;
  return negative ? -magnitude : magnitude;
}

}  // namespace

Result<SiteZone> site_zone_of(const std::string& raw) {
  std::string text;
  for (char c : raw) {
    if (c != '\r') text += c;
  }
  size_t at = 0;
  for (int line = 1; line < 3; ++line) {
    at = text.find('\n', at);
    if (at == std::string::npos)
      return Failure{"chronex.cfg ends before its line 3, the time zone"};
    ++at;
  }
  SiteZone zone;
  zone.built_in = false;
  const ZoneLetter* letter =
      zone_of_letter(at < text.size() ? static_cast<unsigned char>(text[at]) : EOF);
  const bool lettered = letter != nullptr;
  if (lettered) zone.utcdif = letter->utc_offset_hours;
  if (!lettered) {
    const std::optional<long> hours = read_integer(text, &at);
    if (!hours || *hours < -kMaxUtcOffsetHours || *hours > kMaxUtcOffsetHours) {
      return Failure{"chronex.cfg's line 3 is not a time zone"};
    }
    zone.utcdif = static_cast<int>(*hours);
  }
  at = text.find('\n', at);
  while (at != std::string::npos && at < text.size() &&
         std::isspace(static_cast<unsigned char>(text[at]))) {
    ++at;
  }
  const std::optional<long> flag = at == std::string::npos ? std::nullopt : read_integer(text, &at);
  if (!flag) return Failure{"chronex.cfg's line 4 is not the daylight-saving flag"};
  zone.daylight_saving = *flag != 0;
  return zone;
}

Result<SiteZone> read_site_zone(const std::string& path) {
  const Result<std::string> text = read_text_file(path);
  if (!text.ok()) {
    if (text.failure().error == ENOENT) return SiteZone{};
    return text.failure();
  }
  return site_zone_of(*text);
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
