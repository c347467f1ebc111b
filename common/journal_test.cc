#include "common/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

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
  // Kept for the whole table: a pointer into a temporary would dangle.
  const std::string longer = name + "x";
  const std::string device_only = name.substr(0, name.find(':'));
  const struct {
    int fd;
    const char* value;
    bool journal;
  } cases[] = {
      {journal, name.c_str(), true},
      {other, name.c_str(), false},  // a file chosen after systemd gave the stream
      {journal, nullptr, false},
      {journal, "", false},
      {journal, longer.c_str(), false},
      {journal, device_only.c_str(), false},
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
// What journald is given for what both outputs write, in order: standard
// output's prints open with their CR LF, standard error's lines are whole.
TEST(Journal, TheStreamKeepsEachOutputsLinesApart) {
  struct Piece {
    bool error;
    const char* text;
  };
  const struct {
    std::vector<Piece> written;
    const char* journal;
  } cases[] = {
      // The summary after the last print, and a print after an error.
      {{{false, "\r\n modem answer= BUSY"}, {true, "<3>chronex: no connection: BUSY\n"}},
       "\n modem answer= BUSY\n<3>chronex: no connection: BUSY\n"},
      {{{false, "\r\n a"}, {true, "<4>chronex: w\n"}, {false, "\r\n b"}},
       "\n a\n<4>chronex: w\n b"},
      // Two errors in a row take standard output's one line end.
      {{{false, "\r\n a"},
        {true, "<4>chronex: w\n"},
        {true, "<4>chronex: v\n"},
        {false, "\r\n\r\n b\r\n"}},
       "\n a\n<4>chronex: w\n<4>chronex: v\n\n b\n"},
      // An error at a line's start adds nothing; text after it stays.
      {{{false, "a\r\n"}, {true, "<3>e\n"}, {false, "\r\nb"}}, "a\n<3>e\n\nb"},
      {{{false, "\r\n a"}, {true, "<3>e\n"}, {false, "b"}}, "\n a\n<3>e\nb"},
      // A CR LF split between writes, a CR of the line's own, and one that
      // ends standard output right before an error.
      {{{false, " a\r"}, {false, "\n b\r"}, {false, "c\r\r\n"}}, " a\n b\rc\r\n"},
      {{{false, " a\r"}, {true, "<3>e\n"}, {false, "\n b"}}, " a\n<3>e\n b"},
      // A carriage return left at the end goes with the stream's end.
      {{{false, " a\r"}}, " a"},
  };
  for (const auto& c : cases) {
    JournalStream stream;
    std::string journal;
    for (const Piece& piece : c.written) {
      journal += piece.error ? stream.error(piece.text) : stream.output(piece.text);
    }
    EXPECT_EQ(journal, c.journal) << c.written.front().text;
  }
}

}  // namespace
}  // namespace chronex
