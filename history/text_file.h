// Reading a whole text file that chronex or chrony wrote.
#ifndef CHRONEX_HISTORY_TEXT_FILE_H_
#define CHRONEX_HISTORY_TEXT_FILE_H_

#include <string>
#include <vector>

namespace chronex {

// The whole file at `path` into `*text`. False, with errno as the failure
// left it and `*why` saying it with the path, when it cannot be read or is
// not a regular file (a FIFO would block the reading, a folder holds no
// text).
[[nodiscard]] bool read_text_file(const std::string& path, std::string* text, std::string* why);

// The lines of `text`, each without its LF or CR LF; a last line without
// one counts too.
[[nodiscard]] std::vector<std::string> lines_of(const std::string& text);

}  // namespace chronex

#endif  // CHRONEX_HISTORY_TEXT_FILE_H_
