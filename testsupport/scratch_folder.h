// Scratch folders for tests: a fresh, empty folder of a test's own, removed
// with everything in it when the test is done, and a fixture that runs each
// test inside one, for the code that works in the current folder (chronex
// keeps chronex.cfg and chronex.dif there, chroncfg its files).
#ifndef CHRONEX_TESTSUPPORT_SCRATCH_FOLDER_H_
#define CHRONEX_TESTSUPPORT_SCRATCH_FOLDER_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace chronex {

class ScratchFolder {
 public:
  // Below $TMPDIR, or /tmp.
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The path of `name` in the folder; file("") is the folder with a
  // trailing slash.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The bytes of a file; empty when it cannot be read.
std::string read_file(const std::string& path);
// Writes a file whole, replacing what it held.
void write_file(const std::string& path, const std::string& bytes);

// Runs each test with a scratch folder as the current folder, and goes back
// where it was before the folder is removed.
class InScratchFolder : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ScratchFolder folder_;

 private:
  std::filesystem::path home_;
};

}  // namespace chronex

#endif  // CHRONEX_TESTSUPPORT_SCRATCH_FOLDER_H_
