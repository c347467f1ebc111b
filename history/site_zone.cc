// chronex.cfg is read here for its zone only, as chronex reads it: carriage
// returns dropped, line 3 a zone letter or a whole number of hours, then two
// integers anywhere in the rest (daylight saving, the CMOS clock).
#include "history/site_zone.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "history/text_file.h"

namespace chronex {
namespace {

// The U. S. zones and Universal time by their letters, as chroncfg writes
// them.
struct ZoneLetter {
  char letter;
  int utcdif;
};
constexpr ZoneLetter kZoneLetters[] = {{'c', -6}, {'e', -5}, {'m', -7}, {'p', -8}, {'z', 0}};
constexpr int kUtcdifLimit = 24;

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
  const char first = at < text.size() ? static_cast<char>(std::tolower(text[at])) : '\0';
  bool lettered = false;
  for (const ZoneLetter& letter : kZoneLetters) {
    if (first == letter.letter) {
      zone.utcdif = letter.utcdif;
      lettered = true;
    }
  }
  long value = 0;
  if (!lettered &&
      (!read_integer(text, &at, &value) || value < -kUtcdifLimit || value > kUtcdifLimit)) {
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
