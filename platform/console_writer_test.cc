#include "platform/console_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "common/reasons.h"
#include "common/time_units.h"
#include "platform/waiting.h"
#include "testsupport/pty.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    close_reader();
    close(fds[1]);
  }
  void close_reader() {
    if (fds[0] >= 0) close(fds[0]);
    fds[0] = -1;
  }
  int reader() const { return fds[0]; }
  int writer() const { return fds[1]; }
  int fds[2] = {-1, -1};
};

// Everything readable from `fd` until it has been silent for `quiet_ms`.
std::string drain(int fd, int quiet_ms = 200) {
  std::string text;
  char buffer[65536];
  for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, quiet_ms) == 1;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// The console's notes as chronex's reporter makes them.
Reasons::LineMaker note_lines() {
  return Reasons([](Severity, std::string_view) {}).line_maker();
}

double seconds_since(int64_t start_us) { return micros_as_seconds(monotonic_now_us() - start_us); }

// A console that takes nothing costs the caller nothing; the bound keeps
// what waits, and the rest is counted and reported once it takes output.
TEST(ConsoleWriter, NeverBlocksAndReportsWhatWasDropped) {
  Pipe out, err;
  ConsoleWriter console(out.writer(), err.writer(), note_lines());
  const std::string kilobyte(1024, 'x');
  const int64_t start = monotonic_now_us();
  for (int i = 0; i < 3 * 1024; ++i) console.write_output(kilobyte);  // far more than a pipe holds
  // Queueing them takes milliseconds; a write that waited for the console,
  // even briefly each time, would take many seconds for these 3072. The
  // bound tells the two apart, with room for a loaded machine.
  EXPECT_LT(seconds_since(start), 5.0);

  std::string shown;
  std::thread reader([&] { shown = drain(out.reader()); });
  console.finish();
  reader.join();
  // The bound, and what the pipe itself took before it was full.
  EXPECT_GE(shown.size(), kConsoleQueueLimit);
  EXPECT_LE(shown.size(), kConsoleQueueLimit + 65536);
  EXPECT_EQ(drain(err.reader()), "chronex: " + std::to_string(3 * 1024 * 1024 - shown.size()) +
                                     " bytes of output dropped while the console took none\n");
}

// Nobody reads: the end waits its 0.3 s and goes. The upper bound catches an
// end that waits for the reader after all (forever), with seconds to spare
// for a loaded machine.
TEST(ConsoleWriter, TheEndWaitsOnlyAsLongAsItIsGiven) {
  signal(SIGPIPE, SIG_IGN);  // as the program has it: the pipe goes first
  Pipe out, err;
  ConsoleWriter console(out.writer(), err.writer(), note_lines());
  const std::string text(256 * 1024, 'x');  // more than the pipe holds
  console.write_output(text);
  const int64_t start = monotonic_now_us();
  console.finish(300000);
  EXPECT_GE(seconds_since(start), 0.29);
  EXPECT_LT(seconds_since(start), 5.0);
  // The writer's thread goes on writing after the end. It must be done with
  // the pipe before the pipe is closed: a later test's descriptor with the
  // same number would get the rest.
  EXPECT_EQ(drain(out.reader()), text);
}

// Both streams in the order written; a reader that has gone takes nothing
// more and nothing is said about it.
TEST(ConsoleWriter, KeepsTheOrderAndDropsWhatNobodyReads) {
  Pipe both;
  {
    ConsoleWriter console(both.writer(), both.writer(), note_lines());
    console.write_output("a");
    console.write_error(Severity::kError, "b");
    console.write_output("c");
    console.finish();
  }
  EXPECT_EQ(drain(both.reader()), "abc");

  signal(SIGPIPE, SIG_IGN);
  Pipe out, err;
  out.close_reader();
  ConsoleWriter console(out.writer(), err.writer(), note_lines());
  console.write_output("lost");
  console.write_output("lost too");
  console.finish();
  EXPECT_EQ(drain(err.reader(), 50), "");
}

// On a terminal the last line gets its line end, so the shell's prompt
// starts on a line of its own; a file or pipe gets exactly what was written.
TEST(ConsoleWriter, ATerminalGetsAClosingLineEnd) {
  Pty pty;
  const int master = pty.master();
  const int terminal = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  Pipe out, err;
  const struct {
    int fd;
    int read_from;
    const char* written;
    const char* shown;
  } cases[] = {
      {terminal, master, "\n Computer clock set.", "\r\n Computer clock set.\r\n"},
      {terminal, master, "done\n", "done\r\n"},
      {out.writer(), out.reader(), "\n Computer clock set.", "\n Computer clock set."},
  };
  for (const auto& c : cases) {
    {
      ConsoleWriter console(c.fd, err.writer(), note_lines());
      console.write_output(c.written);
    }
    EXPECT_EQ(drain(c.read_from), c.shown) << c.written;
  }
  close(terminal);
}

// Standard error's "DEVICE:INODE" as JOURNAL_STREAM names it.
std::string stream_name(int fd) {
  struct stat s {};
  EXPECT_EQ(fstat(fd, &s), 0);
  return std::to_string(s.st_dev) + ":" + std::to_string(s.st_ino);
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

// Through the console: one file named by JOURNAL_STREAM for both outputs, as
// a unit gives them; any other file keeps the bytes as written.
TEST(Journal, TheConsoleSeparatesBothOutputsOnTheJournalOnly) {
  ScratchFolder folder;
  for (const bool journal : {true, false}) {
    const std::string path = folder.file(journal ? "journal" : "file");
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);
    const int err = dup(out);
    setenv("JOURNAL_STREAM", journal ? stream_name(out).c_str() : "1:1", 1);
    {
      const Reasons reasons([](Severity, std::string_view) {});
      ConsoleWriter console(out, err, reasons.line_maker());
      console.write_output("\r\n modem answer= BUSY");
      console.write_error(Severity::kError, "chronex: no connection: BUSY\n");
      console.write_output("\r\n Hanging up.\r");
      console.write_output("\n");
    }
    unsetenv("JOURNAL_STREAM");
    close(out);
    close(err);
    EXPECT_EQ(read_file(path),
              journal ? "\n modem answer= BUSY\n<3>chronex: no connection: BUSY\n Hanging up.\n"
                      : "\r\n modem answer= BUSYchronex: no connection: BUSY\n"
                        "\r\n Hanging up.\r\n");
  }
}

}  // namespace
}  // namespace chronex
