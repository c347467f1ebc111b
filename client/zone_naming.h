// The zone in which the computer's clocks are read and set.
//
// The client reads and sets its clocks in local time: the service's UTC moved
// by chronex.cfg's zone (line 3) and, when line 4 asks for it, the service's
// daylight-saving hour. A DOS PC's clocks simply show the local time they
// were given; the Linux PC's system clock counts UTC, so before a clock is
// read or set the PC is told that zone, as it stands at the line's time code.
// The same zone then serves the setting and the readings that log and
// compare, so like is compared with like and the system clock lands on the
// service's UTC, whatever the system's own zone says.
#ifndef CHRONEX_CLIENT_ZONE_NAMING_H_
#define CHRONEX_CLIENT_ZONE_NAMING_H_

#include "client/client.h"
#include "client/time_code_check.h"

namespace chronex {

// Names to the PC the zone of the time code judged in `verdict`; a time code
// that is not usable names none, and its line's clocks are not used.
void use_zone_of(Client& client, const TimeCodeVerdict& verdict);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_ZONE_NAMING_H_
