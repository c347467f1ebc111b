// Where a setting leaves the computer's clocks, for chronex, which sets
// them, and for chronex-history, which reads the drift since.
#ifndef CHRONEX_COMMON_CLOCKS_AFTER_SETTING_H_
#define CHRONEX_COMMON_CLOCKS_AFTER_SETTING_H_

namespace chronex {

// The DOS clock is set to the setting line's second plus this many
// hundredths: the on-time character ends the line a moment after its
// second, and a DOS PC's clock is then as near as its ticks allow. The CMOS
// clock gets the whole second.
inline constexpr int kComputerClockSetHundredths = 10;

// Where a setting by the Linux PC leaves the computer clock, in seconds
// ahead of the service: none. It sets the service's time at the moment it
// sets it (the line's second plus the time since its on-time character
// arrived) and takes no hundredths, so the drift since runs from zero.
inline constexpr double kComputerClockAheadAfterSetting = 0;

// The clocks are set from the line after the one whose offsets were logged:
// the setting comes this many seconds after the logged time.
inline constexpr int kSettingSecondsAfterLog = 1;

}  // namespace chronex

#endif  // CHRONEX_COMMON_CLOCKS_AFTER_SETTING_H_
