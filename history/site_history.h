// Everything chronex-history shows of a site, gathered once, for the report
// and the picture alike.
#ifndef CHRONEX_HISTORY_SITE_HISTORY_H_
#define CHRONEX_HISTORY_SITE_HISTORY_H_

#include <optional>
#include <string>
#include <vector>

#include "history/calls.h"
#include "history/chrony_logs.h"
#include "history/drift.h"
#include "history/site_zone.h"

namespace chronex {

struct ChronyHistory {
  std::string folder;
  std::string refid;
  ChronyLog log;
  std::vector<FedCall> calls;
};

struct SiteHistory {
  SiteZone zone;
  bool difference_log = true;  // chronex.dif was there
  bool state_known = false;    // chronex.state was there and read
  CallHistory calls;
  std::optional<Drift> computer;
  std::optional<Drift> cmos;
  std::optional<ChronyHistory> chrony;
};

}  // namespace chronex

#endif  // CHRONEX_HISTORY_SITE_HISTORY_H_
