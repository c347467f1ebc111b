// Reading a whole text file that chronex or chrony wrote.
#ifndef CHRONEX_HISTORY_TEXT_FILE_H_
#define CHRONEX_HISTORY_TEXT_FILE_H_

#include <string>
#include <vector>

#include "common/result.h"

namespace chronex {

// The whole file at `path`. Fails, with the errno of the failed call
// (EINVAL for no regular file) and words that name the path, when it cannot
// be read or is not a regular file (a FIFO would block the reading, a folder
// holds no text).
[[nodiscard]] Result<std::string> read_text_file(const std::string& path);

// The lines of `text`, each without its LF or CR LF; a last line without
// one counts too.
[[nodiscard]] std::vector<std::string> lines_of(const std::string& text);

}  // namespace chronex

#endif  // CHRONEX_HISTORY_TEXT_FILE_H_
