/*
 * Joins a program's name, the build's version macro and the compile date into one line.
 */
#include "common/package_version.h"

namespace chronex {

const char* package_version() { return CHRONEX_PACKAGE_VERSION; }

std::string version_line(const char* program) {
  return std::string(program) + " " + package_version() + " (built " + __DATE__ + ")\n";
}

}  // namespace chronex
