// The zone chronex.dif's times are written in: chronex.cfg's hours from UTC
// (its line 3) and whether the service's daylight-saving hour is added (its
// line 4). Without chronex.cfg, chronex uses its built-in settings, and so
// does this.
#ifndef CHRONEX_HISTORY_SITE_ZONE_H_
#define CHRONEX_HISTORY_SITE_ZONE_H_

#include <string>

#include "common/result.h"

namespace chronex {

struct SiteZone {
  int utcdif = -7;              // local time minus UTC, in whole hours
  bool daylight_saving = true;  // the service's daylight-saving hour is added
  bool built_in = true;         // no chronex.cfg: chronex's built-in settings
};

// The zone of the chronex.cfg text `text`; fails with the reason when its
// lines 3 and 4 are not what chronex reads.
[[nodiscard]] Result<SiteZone> site_zone_of(const std::string& text);

// The zone of the file chronex.cfg at `path`; chronex's built-in zone when
// there is no such file; fails with the reason when it cannot be read or
// holds no zone.
[[nodiscard]] Result<SiteZone> read_site_zone(const std::string& path);

// "UTC-7, with the service's daylight-saving hour" and the like.
[[nodiscard]] std::string zone_text(const SiteZone& zone);

}  // namespace chronex

#endif  // CHRONEX_HISTORY_SITE_ZONE_H_
