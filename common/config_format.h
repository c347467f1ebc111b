// The format of chronex.cfg, which chroncfg writes and chronex reads: its
// name, the dial text's length, line 2's option letters and line 3's zone
// letters. Both programs take them from here, so that the generator never
// writes what the client would refuse.
//
// The file has five lines: the dial text behind "ATD"; the port digit and
// five option letters; the time zone, a letter or hours from UTC; the
// daylight-saving flag; the CMOS-clock flag.
#ifndef CHRONEX_COMMON_CONFIG_FORMAT_H_
#define CHRONEX_COMMON_CONFIG_FORMAT_H_

namespace chronex {

inline constexpr char kConfigFileName[] = "chronex.cfg";

// Line 1 may hold this many characters; one more is too long.
inline constexpr int kMaxDialTextLength = 25;

// An option letter of line 2: its column (the port digit is column 1) and
// the letters for yes and for no, in lower case (either case is read).
struct OptionColumn {
  int column;
  char yes;
  char no;
};
inline constexpr OptionColumn kEchoColumn{2, 'e', 'b'};   // modem echoes, or blind
inline constexpr OptionColumn kSpeedColumn{3, 'h', 'l'};  // 1200 bit/s, or 300
inline constexpr OptionColumn kPulseColumn{4, 'y', 'n'};  // pulse the printer port
inline constexpr OptionColumn kSetColumn{5, 's', 'd'};    // set the clocks, or compare only
inline constexpr OptionColumn kFileColumn{6, 'a', 'n'};   // append to chronex.dif

// The U. S. time zones and Universal time by their letters of line 3, in
// lower case (either case is read), and their hours from UTC.
struct ZoneLetter {
  char letter;
  int utc_offset_hours;
};
inline constexpr ZoneLetter kZoneLetters[] = {{'c', -6}, {'e', -5}, {'m', -7}, {'p', -8}, {'z', 0}};

// The zone that `c` names in either case; null when it names none.
[[nodiscard]] const ZoneLetter* zone_of_letter(int c);

// Beyond this many hours from UTC either way, line 3's number makes no sense
// (and the conversion to local time relies on a single day step).
inline constexpr int kMaxUtcOffsetHours = 24;

}  // namespace chronex

#endif  // CHRONEX_COMMON_CONFIG_FORMAT_H_
