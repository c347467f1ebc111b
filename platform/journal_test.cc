#include "platform/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/console_writer.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

std::string stream_name(int fd) {
  struct stat s {};
  EXPECT_EQ(fstat(fd, &s), 0);
  return std::to_string(s.st_dev) + ":" + std::to_string(s.st_ino);
}

TEST(Journal, KnowsItsStreamByDeviceAndInode) {
  ScratchFolder folder;
  write_file(folder.file("journal"), "");
  write_file(folder.file("other"), "");
  const int journal = open(folder.file("journal").c_str(), O_WRONLY);
  const int other = open(folder.file("other").c_str(), O_WRONLY);
  ASSERT_GE(journal, 0);
  ASSERT_GE(other, 0);
  const std::string name = stream_name(journal);
  const struct {
    int fd;
    const char* value;
    bool journal;
  } cases[] = {
      {journal, name.c_str(), true},
      {other, name.c_str(), false},  // a file chosen after systemd gave the stream
      {journal, nullptr, false},
      {journal, "", false},
      {journal, (name + "x").c_str(), false},
      {journal, name.substr(0, name.find(':')).c_str(), false},
      {-1, name.c_str(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_journal_stream(c.fd, c.value), c.journal) << (c.value ? c.value : "(unset)");
  }
  close(journal);
  close(other);
}

TEST(Journal, EveryLineGetsItsPriorityAndLosesItsCarriageReturn) {
  EXPECT_EQ(journal_lines(Severity::kError, "chronex: a\nchronex: b\n"),
            "<3>chronex: a\n<3>chronex: b\n");
  EXPECT_EQ(journal_lines(Severity::kWarning, "chronex: a\n"), "<4>chronex: a\n");
  EXPECT_EQ(journal_lines(Severity::kInfo, "chronex: a\n"), "<6>chronex: a\n");
  EXPECT_EQ(journal_lines(Severity::kError, "Abnormal program termination\r\n"),
            "<3>Abnormal program termination\n");
  // A carriage return inside a line is the line's own; a line written in
  // two pieces is still one line for the journal only when it is whole.
  EXPECT_EQ(journal_lines(Severity::kError, "a\rb\n"), "<3>a\rb\n");
  EXPECT_EQ(journal_lines(Severity::kError, ""), "");
}

// Every line the console writes to standard error, its own note on dropped
// output too, carries the priority when standard error is the journal.
TEST(Journal, TheConsoleMarksEveryLineOnTheJournalOnly) {
  ScratchFolder folder;
  for (const bool journal : {true, false}) {
    const std::string path = folder.file(journal ? "journal" : "file");
    const int err = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(err, 0);
    setenv("JOURNAL_STREAM", journal ? stream_name(err).c_str() : "1:1", 1);
    const Reasons reasons([](Severity, std::string_view) {});
    {
      // More than the bound: dropped, and noted once the next line is out.
      ConsoleWriter console(STDOUT_FILENO, err, reasons.line_maker(), 100);
      console.write_output(std::string(101, 'x'));
      console.write_error(Severity::kError, "chronex: e\n");
    }
    {
      ConsoleWriter console(STDOUT_FILENO, err, reasons.line_maker());
      console.write_error(Severity::kWarning, "chronex: w\n");
      console.write_error(Severity::kInfo, "chronex: i\n");
    }
    unsetenv("JOURNAL_STREAM");
    close(err);
    const std::string plain =
        "chronex: e\n"
        "chronex: 101 bytes of output dropped while the console took none\n"
        "chronex: w\n"
        "chronex: i\n";
    const std::string marked =
        "<3>chronex: e\n"
        "<4>chronex: 101 bytes of output dropped while the console took none\n"
        "<4>chronex: w\n"
        "<6>chronex: i\n";
    EXPECT_EQ(read_file(path), journal ? marked : plain);
  }
}

}  // namespace
}  // namespace chronex
