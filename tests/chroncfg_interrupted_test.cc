// chroncfg stopped by a signal in the middle of its dialogue, as the real
// program on the console: the working chronex.cfg must survive it, and no
// other file may be left, whatever the signal (SIGPIPE is `chroncfg | head`,
// SIGKILL one that cannot be caught).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/processes.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

const char kWorkingFile[] = "T9, 555 0142\r\n1ehnsn\r\nm\r\n1\r\n1";

// Reads the program's output until it contains `text`.
bool output_reaches(int output, std::string* seen, const std::string& text) {
  char c = 0;
  while (seen->find(text) == std::string::npos) {
    if (read(output, &c, 1) != 1) return false;
    *seen += c;
  }
  return true;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(InterruptedChroncfg, LeavesTheWorkingFileAsItWas) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGKILL}) {
    SCOPED_TRACE(signal_number);
    ScratchFolder folder;
    const std::string work = folder.file("work");
    std::filesystem::create_directory(work);
    write_file(work + "/chronex.cfg", kWorkingFile);
    // The answers come through a FIFO, so the program waits at a question.
    const std::string answers = folder.file("answers");
    ASSERT_EQ(mkfifo(answers.c_str(), 0600), 0);
    int output = -1;
    const pid_t pid = spawn({built("cfggen/chroncfg")}, {}, work, answers, &output);
    const int to_program = open(answers.c_str(), O_WRONLY);
    ASSERT_GE(to_program, 0);
    ASSERT_EQ(write(to_program, "C\nT\n", 4), 4);
    std::string seen;
    // Past the overwrite question, at 1b: the new file is open, and has no
    // name that any way of ending could leave behind.
    ASSERT_TRUE(output_reaches(output, &seen, "1b. Outside Line Access")) << seen;
    EXPECT_EQ(names_in(work), std::vector<std::string>{"chronex.cfg"});
    kill(pid, signal_number);
    // The bound guards against a program that the signal did not end.
    const std::optional<int> status = wait_for_exit(pid, 30);
    if (!status) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(to_program);
    close(output);
    ASSERT_TRUE(status) << "still running after the signal";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number) << *status;
    EXPECT_EQ(read_file(work + "/chronex.cfg"), kWorkingFile);
    EXPECT_EQ(names_in(work), std::vector<std::string>{"chronex.cfg"});
  }
}

}  // namespace
}  // namespace chronex
