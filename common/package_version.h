// The package's version, which every program's --version line names.
#ifndef CHRONEX_COMMON_PACKAGE_VERSION_H_
#define CHRONEX_COMMON_PACKAGE_VERSION_H_

#include <string>

namespace chronex {

// "1.0.0", from the build's project version.
[[nodiscard]] const char* package_version();

// A program's --version line: "chronex-history 1.0.0 (built Dec 19 2026)\n".
[[nodiscard]] std::string version_line(const char* program);

}  // namespace chronex

#endif  // CHRONEX_COMMON_PACKAGE_VERSION_H_
