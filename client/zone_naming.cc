// The local zone of a time code, as a fixed offset for the PC.
#include "client/zone_naming.h"

#include "client/time_code.h"

namespace chronex {
namespace {

// Local time minus UTC, in seconds, at the time code `utc` (in range).
int local_offset_seconds(const Configuration& config, const ReceivedTime& utc) {
  ReceivedTime local = utc;
  to_local_time(local, config.utcdif, config.dsflag);
  return static_cast<int>(seconds_since_1900(local) - seconds_since_1900(utc));
}

}  // namespace

void use_zone_of(Client& client, const TimeCodeVerdict& verdict) {
  if (verdict.usable())
    client.machine.zone.set_clock_zone(local_offset_seconds(client.config, verdict.time));
}

}  // namespace chronex
