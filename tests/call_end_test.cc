// How a call of the real chronex ends when something outside it intervenes:
// a stop signal, standard output closed under it, a second chronex on the
// same line. zabsim records every byte that reaches its modem, so each test
// sees what the modem was told.
//
// Safety as in end_to_end_test.cc: a pseudo-terminal or a missing path for
// both ports, a clock file, a printer-port file and a private lock folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/folder_watch.h"
#include "testsupport/processes.h"
#include "testsupport/pty.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

// A call told to stop ends within a few seconds: the guard times around the
// escape and the modem's answer to the hang-up. The call itself would go on
// for half a minute. This bound tells the two apart, with room for a machine
// loaded many times over; it is no measure of speed.
constexpr double kStoppedWithinSeconds = 15;

// One chronex in the background: its output as it comes, and its end.
class Running {
 public:
  // Standard error goes to the file `errors`.
  Running(const std::vector<std::string>& env, const std::string& folder, std::string errors)
      : errors_(std::move(errors)) {
    pid_ = spawn({built("client/chronex")}, env, folder, "/dev/null", &output_, errors_);
  }
  ~Running() {
    if (output_ >= 0) close(output_);
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  // Reads standard output until it holds `text` or `seconds` have passed.
  bool shows(const std::string& text, double seconds = 60) {
    const auto start = std::chrono::steady_clock::now();
    while (output_text_.find(text) == std::string::npos) {
      pollfd p{output_, POLLIN, 0};
      if (seconds_since(start) > seconds || poll(&p, 1, 100) < 0) return false;
      char buffer[512];
      if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
      const ssize_t n = read(output_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_text_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  // Closes our end of its standard output, as `chronex | head` does.
  void close_output() {
    close(output_);
    output_ = -1;
  }
  // Waits for the end; the exit status, 128 + N for a signal N that killed
  // it (as a shell shows it), -1 when it did not end within `seconds` (a
  // guard against a hang).
  int wait(double seconds = 120) {
    const std::optional<int> status = wait_for_exit(pid_, seconds);
    ended_ = status.has_value();
    return ended_ ? shell_status(*status) : -1;
  }
  std::string errors() const { return read_file(errors_); }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string errors_;
  bool ended_ = false;
  std::string output_text_;
};

termios mode_of(const std::string& device) {
  termios mode{};
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  tcgetattr(fd, &mode);
  close(fd);
  return mode;
}

// Sets the line at `device` up as the kernel sets a serial port up at boot:
// it echoes what it receives, a CR as CR LF. Returns the settings.
termios make_echoing(const std::string& device) {
  termios mode{};
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  tcgetattr(fd, &mode);
  mode.c_iflag |= ICRNL;
  mode.c_oflag |= OPOST | ONLCR;
  mode.c_lflag |= ECHO | ECHOE | ECHOK | ICANON | ISIG;
  tcsetattr(fd, TCSANOW, &mode);
  close(fd);
  return mode_of(device);
}

// Types "AT" on the line at `device` after the call, as its next user may,
// and waits for the modem's OK and then for the "#" typed behind it to
// reach the modem (the bounds guard against a hang). By then the modem has
// had whatever the line echoed of the answer. False when a bound passed.
bool type_at_after_the_call(const std::string& device, const std::string& folder,
                            const std::function<std::string()>& received) {
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  bool answered = fd >= 0 && write(fd, "AT\r", 3) == 3;
  std::string answer;
  for (pollfd p{fd, POLLIN, 0}; answered && answer.find("OK") == std::string::npos;) {
    char buffer[256];
    answered = poll(&p, 1, 30000) == 1;
    const ssize_t n = answered ? read(fd, buffer, sizeof buffer) : 0;
    if (n > 0) answer.append(buffer, static_cast<size_t>(n));
  }
  FolderWatch recorded(folder, IN_MODIFY);
  const bool typed =
      answered && write(fd, "#", 1) == 1 &&
      recorded.wait_until(
          "received", [&] { return received().find('#') != std::string::npos; }, 30000);
  if (fd >= 0) close(fd);
  return typed;
}

class CallEnd : public testing::Test {
 protected:
  std::vector<std::string> environment(const std::string& com1) const {
    return chronex_environment(folder_, com1);
  }
  std::string received() const { return read_file(folder_.file("received")); }
  std::string lock_file(const std::string& device) const {
    return folder_.file("LCK..pts_" + device.substr(9));
  }

  ScratchFolder folder_;
};

// Ctrl-C in the middle of the call: the service is told, the modem escapes
// to command mode and hangs up within a few seconds; the line gets its own
// settings back with HUPCL but without echo, the lock goes, and the status
// is 128 + 2. The line is found echoing, as a serial port is after boot:
// nothing goes back to the modem after the hang-up's last command, neither
// the end of its answer nor what it says to the line's next user.
TEST_F(CallEnd, AStopSignalHangsUpTheModem) {
  write_file(folder_.file("chronex.cfg"), "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  Zabsim zabsim({"--record", folder_.file("received")});
  const termios before = make_echoing(zabsim.slave_path());
  ASSERT_NE(before.c_lflag & ECHO, 0u);
  Running chronex(environment(zabsim.slave_path()), folder_.file(""), folder_.file("errors"));
  ASSERT_TRUE(chronex.shows("The last character of a line marks its second"));
  EXPECT_TRUE(std::filesystem::exists(lock_file(zabsim.slave_path())));
  const std::string before_stop = received();
  kill(chronex.pid(), SIGINT);
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_EQ(chronex.wait(), 130);
  EXPECT_LT(seconds_since(stopped), kStoppedWithinSeconds);

  const std::string after_stop = received().substr(before_stop.size());
  const size_t percent = after_stop.find('%');
  const size_t escape = after_stop.find("+++", percent);
  ASSERT_NE(percent, std::string::npos) << after_stop;
  ASSERT_NE(escape, std::string::npos) << after_stop;
  const size_t hang_up = after_stop.find("ATH\r", escape);
  ASSERT_NE(hang_up, std::string::npos) << after_stop;
  EXPECT_EQ(after_stop.find("ATZ"), std::string::npos) << after_stop;

  const termios after = mode_of(zabsim.slave_path());
  EXPECT_NE(after.c_cflag & HUPCL, 0u);
  EXPECT_EQ(after.c_lflag, before.c_lflag & ~(ECHO | ECHONL));
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_FALSE(std::filesystem::exists(lock_file(zabsim.slave_path())));
  ASSERT_TRUE(
      type_at_after_the_call(zabsim.slave_path(), folder_.file(""), [this] { return received(); }));
  EXPECT_EQ(received().substr(before_stop.size() + hang_up), "ATH\rAT\r#");
  // Nothing was logged: the stop came in the display, before the log line.
  EXPECT_EQ(read_file(folder_.file("chronex.dif")), "");
}

// A second signal while the call is being ended ends it at once, before
// the escape, and still leaves the line restored and unlocked.
TEST_F(CallEnd, ASecondStopSignalEndsAtOnce) {
  Zabsim zabsim({"--record", folder_.file("received")});
  Running chronex(environment(zabsim.slave_path()), folder_.file(""), folder_.file("errors"));
  ASSERT_TRUE(chronex.shows("The last character of a line marks its second"));
  const size_t before_stop = received().size();
  FolderWatch recorded(folder_.file(""), IN_MODIFY);
  kill(chronex.pid(), SIGTERM);
  // The service is told first; the guard time before the escape follows.
  ASSERT_TRUE(recorded.wait_until(
      "received", [&] { return received().find('%', before_stop) != std::string::npos; }, 30000));
  kill(chronex.pid(), SIGTERM);
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_EQ(chronex.wait(), 128 + SIGTERM);
  EXPECT_LT(seconds_since(stopped), kStoppedWithinSeconds);
  // At once: the escape never came.
  EXPECT_EQ(received().substr(before_stop).find("+++"), std::string::npos);
  EXPECT_NE(received().substr(before_stop).find('%'), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(lock_file(zabsim.slave_path())));
  EXPECT_NE(mode_of(zabsim.slave_path()).c_cflag & HUPCL, 0u);
  // Standard error still ends in the run's summary, as it stood when the
  // first signal was taken, and says what the second did.
  const std::string errors = chronex.errors();
  const size_t last = errors.rfind('\n', errors.size() - 2);
  const std::string summary = errors.substr(last == std::string::npos ? 0 : last + 1);
  const std::string head = "chronex: call stopped by signal " + std::to_string(SIGTERM) + " after ";
  const std::string tail = ", ended at once by a second signal\n";
  EXPECT_EQ(summary.rfind(head, 0), 0u) << errors;
  ASSERT_GT(summary.size(), tail.size()) << errors;
  EXPECT_EQ(summary.substr(summary.size() - tail.size()), tail) << errors;
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Standard output closed under chronex (chronex | head) does not end the
// call: it goes on to the end and hangs up. Meanwhile a second chronex on
// the same line is refused, sends nothing and ends with status 6.
TEST_F(CallEnd, ClosedOutputFinishesTheCallAndASecondRunKeepsOff) {
  write_file(folder_.file("chronex.cfg"), "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  Zabsim zabsim({"--record", folder_.file("received")});
  Running first(environment(zabsim.slave_path()), folder_.file(""), folder_.file("errors1"));
  ASSERT_TRUE(first.shows("modem answer= CONNECT"));
  first.close_output();

  Running second(environment(zabsim.slave_path()), folder_.file(""), folder_.file("errors2"));
  EXPECT_EQ(second.wait(10), 6);
  EXPECT_EQ(second.errors(), "chronex: no call: " + zabsim.slave_path() + " is in use by process " +
                                 std::to_string(first.pid()) + " (lock file " +
                                 lock_file(zabsim.slave_path()) + "); nothing sent\n");

  EXPECT_EQ(first.wait(), 0);
  const std::string modem_got = received();
  // One dial, and the reset before it and after the hang-up: nothing of
  // the second run's.
  EXPECT_EQ(count(modem_got, "ATD"), 1u) << modem_got;
  EXPECT_EQ(count(modem_got, "ATZ\r"), 2u) << modem_got;
  EXPECT_NE(modem_got.find("+++"), std::string::npos) << modem_got;
  EXPECT_NE(modem_got.find("ATH\r"), std::string::npos) << modem_got;
  // The call went on after the output was gone: the clocks were set and
  // the differences logged.
  EXPECT_EQ(read_file(folder_.file("chronex.dif")).size(), 39u);
  EXPECT_FALSE(std::filesystem::exists(lock_file(zabsim.slave_path())));
}

// Types Ctrl-S at the terminal of `pty` and waits until it says its output
// has stopped, in the master's packet mode. The terminal takes the character
// on a kernel worker of its own, so it has not stopped yet when the write
// returns; the bound guards against a hang.
bool stop_output(Pty& pty) {
  const int master = pty.master();
  int packet_mode = 1;
  if (ioctl(master, TIOCPKT, &packet_mode) != 0 || !pty.write_text("\x13")) return false;
  for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 30000) == 1;) {
    unsigned char packet[64];
    const ssize_t n = read(master, packet, sizeof packet);
    if (n <= 0) return false;
    if ((packet[0] & TIOCPKT_STOP) != 0) return true;
  }
  return false;
}

// Seconds since the file at `path` was last written.
double seconds_since_written(const std::string& path) {
  const auto written = std::filesystem::last_write_time(path);
  return std::chrono::duration<double>(std::filesystem::file_time_type::clock::now() - written)
      .count();
}

// A terminal stopped with Ctrl-S takes no output at all. The call goes on
// regardless, sets the clocks and hangs up, and chronex ends a few seconds
// after the hang-up with the output still waiting.
TEST_F(CallEnd, AStoppedTerminalDoesNotHoldUpTheCall) {
  write_file(folder_.file("chronex.cfg"), "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  Zabsim zabsim({"--record", folder_.file("received")});
  Pty pty;
  const std::string terminal = pty.slave_path();
  {
    // Held open until the terminal has stopped: a master with no slave
    // open reads as hung up.
    const int fd = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios mode{};
    tcgetattr(fd, &mode);
    mode.c_iflag |= IXON;
    tcsetattr(fd, TCSANOW, &mode);
    const bool stopped = stop_output(pty);
    close(fd);
    ASSERT_TRUE(stopped);
  }

  std::vector<std::string> env = environment(zabsim.slave_path());
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    if (chdir(folder_.file("").c_str()) != 0) _exit(126);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string program = built("client/chronex");
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  // A whole call takes about 36 s; the bound guards against one held up
  // for good by the terminal.
  const std::optional<int> status = wait_for_exit(pid, 120);
  if (!status) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  ASSERT_TRUE(status) << "still running with the terminal stopped";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  // After the hang-up's last command to the modem, only the console's few
  // seconds at the end (the writer's drain limit), with room for a loaded
  // machine: far less than a console that waited for the terminal.
  EXPECT_LT(seconds_since_written(folder_.file("received")), kStoppedWithinSeconds);
  EXPECT_EQ(read_file(folder_.file("chronex.dif")).size(), 39u);
  const std::string modem_got = received();
  EXPECT_NE(modem_got.find("ATH\r"), std::string::npos) << modem_got;
  ASSERT_TRUE(pty.write_text("\x11"));  // Ctrl-Q: the terminal is let go
}

}  // namespace
}  // namespace chronex
