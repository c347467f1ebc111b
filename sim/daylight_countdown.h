// The daylight-saving countdown that the simulated service puts on its
// time-code lines, by the United States rules: daylight time from 02:00 local
// time on the second Sunday of March to 02:00 on the first Sunday of November.
//
// The countdown belongs to a date (the UTC date of the line):
//   51       the day daylight time begins;
//   52..99   the 48 days before it (51 plus the days still to go);
//   50       daylight time in effect;
//   2..49    the last 48 days before it ends (1 plus the days still to go);
//   1        the day daylight time ends;
//   0        standard time otherwise.
#ifndef CHRONEX_SIM_DAYLIGHT_COUNTDOWN_H_
#define CHRONEX_SIM_DAYLIGHT_COUNTDOWN_H_

namespace chronex::sim {

[[nodiscard]] int daylight_countdown(int year, int month, int day);

}  // namespace chronex::sim

#endif  // CHRONEX_SIM_DAYLIGHT_COUNTDOWN_H_
