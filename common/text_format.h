// printf into a string of whatever length the text needs: the messages the
// programs build from numbers and names, shown or written whole.
#ifndef CHRONEX_COMMON_TEXT_FORMAT_H_
#define CHRONEX_COMMON_TEXT_FORMAT_H_

#include <cstdarg>
#include <string>

namespace chronex {

// As vprintf; `args` is used up as by vprintf.
[[nodiscard]] std::string vformat(const char* format, va_list args)
    __attribute__((format(printf, 1, 0)));

// As printf.
[[nodiscard]] std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace chronex

#endif  // CHRONEX_COMMON_TEXT_FORMAT_H_
