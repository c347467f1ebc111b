// The zone of the clocks' local time. A DOS PC has none: its clocks show
// whatever local time they were set to, and naming a zone changes nothing.
// On Linux the system clock counts UTC: the client names the zone its local
// time is in before it reads or sets a clock, so that the clock reads as
// that zone shows it and a setting puts it at the instant meant.
#ifndef CHRONEX_MACHINE_CLOCK_ZONE_H_
#define CHRONEX_MACHINE_CLOCK_ZONE_H_

namespace chronex {

class ClockZone {
 public:
  virtual ~ClockZone() = default;
  // From now on the DOS and CMOS clocks read and are set as the local time
  // of a fixed zone `utc_offset_s` seconds ahead of UTC (negative west of
  // Greenwich). Until the first call the zone is UTC.
  virtual void set_clock_zone(int utc_offset_s) = 0;
};

}  // namespace chronex

#endif  // CHRONEX_MACHINE_CLOCK_ZONE_H_
