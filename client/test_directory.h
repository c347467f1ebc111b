// For tests of the client: a fixture that runs each test in a fresh
// temporary directory, where chronex looks for chronex.cfg and writes
// chronex.dif, and removes it afterwards.
#ifndef CHRONEX_CLIENT_TEST_DIRECTORY_H_
#define CHRONEX_CLIENT_TEST_DIRECTORY_H_

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace chronex {

class InTemporaryDirectory : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/chronex_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    ASSERT_EQ(chdir(directory_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir("/"), 0);
    std::filesystem::remove_all(directory_);
  }

 public:
  static void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string directory_;
};

}  // namespace chronex

#endif  // CHRONEX_CLIENT_TEST_DIRECTORY_H_
