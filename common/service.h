// Build settings shared by chronex and chroncfg: the telephone number of the
// time service and the calling area it belongs to, and the years its time
// code can name. The values are fictional;
// a site that uses a real service changes them here and rebuilds both programs.
#ifndef CHRONEX_COMMON_SERVICE_H_
#define CHRONEX_COMMON_SERVICE_H_

namespace chronex {

// The service's seven-digit local number, dialled by the client's built-in
// dial command and written into chronex.cfg by the generator.
inline constexpr char service_number[] = "5550142";

// The three-digit area code of the service's number (generator only).
inline constexpr char service_area_code[] = "555";

// The name of the service's local calling area (generator only).
inline constexpr char service_area_name[] = "Harrow Vale";

// The years a time code can name: it carries the year's last two digits,
// which the client reads as 1980 to 2079. The simulated service sends no
// other.
inline constexpr int kFirstServiceYear = 1980;
inline constexpr int kLastServiceYear = kFirstServiceYear + 99;

}  // namespace chronex

#endif  // CHRONEX_COMMON_SERVICE_H_
