/*
 * Makes a test's folder under a unique name, moves whole files in and out byte for byte, and
 * switches the process's current folder around each fixture test.
 */
#include "testsupport/scratch_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace chronex {

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "chronex-XXXXXX").string();
  // mkdtemp fills in the X's in place, so `pattern` itself holds the new folder's path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;  // what cannot be removed stays; the test is over
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void InScratchFolder::SetUp() {
  // Noted before the move: afterwards current_path() would name the scratch folder.
  home_ = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
}

void InScratchFolder::TearDown() { std::filesystem::current_path(home_); }

}  // namespace chronex
