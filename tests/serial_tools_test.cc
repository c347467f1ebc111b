// chronex beside the serial programs that users run on the same line: the
// real cu, minicom and picocom. Each keeps others off a line in its own way
// (cu and minicom by lock files in the machine's lock folder, each under a
// name of its own, picocom by flock on the device), and each is given the
// device's own name while chronex is given it or a link to it, as
// /dev/modem is. Whoever has the line first keeps it, and the other leaves
// it alone.
//
// Safety: the line is zabsim's pseudo-terminal. The lock folder is the
// machine's own (/run/lock), since these programs know no other; the lock
// files of a pseudo-terminal that this test holds open are nobody else's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/device_lock.h"
#include "testsupport/processes.h"
#include "testsupport/pty.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

const char kLockFolder[] = "/run/lock";

// A program run on a terminal of its own, as a user at a terminal runs it:
// the test reads its screen and types its keys.
class TerminalProgram {
 public:
  // `quit`: the keys that end it.
  TerminalProgram(const std::vector<std::string>& argv, const std::string& home, std::string quit)
      : quit_(std::move(quit)) {
    // Everything the child needs is made before the fork.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string home_variable = "HOME=" + home;
    char* env[] = {const_cast<char*>("TERM=vt100"), const_cast<char*>("LANG=C"),
                   const_cast<char*>(home_variable.c_str()), nullptr};
    const char* slave_path = terminal_.slave_path().c_str();
    pid_ = fork();
    if (pid_ == 0) {
      // A session of its own, whose controlling terminal is the slave side.
      setsid();
      const int slave = open(slave_path, O_RDWR);
      if (slave < 0) _exit(126);
      for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
      if (slave > 2) close(slave);
      execve(args[0], args.data(), env);
      _exit(127);
    }
  }
  // A program still running is asked to end, so that it takes its lock
  // file with it, and killed only when it does not.
  ~TerminalProgram() {
    if (ended_ || (type(quit_) && wait(10) != -1)) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  pid_t pid() const { return pid_; }
  const std::string& screen() const { return screen_; }
  // Reads its screen until it shows `text`, for at most `seconds` (a guard
  // against a hang).
  bool shows(const std::string& text, double seconds = 30) {
    const auto start = std::chrono::steady_clock::now();
    while (screen_.find(text) == std::string::npos) {
      if (seconds_since(start) > seconds) return false;
      read_screen();
    }
    return true;
  }
  bool type(const std::string& keys) { return terminal_.write_text(keys); }
  bool quit() { return type(quit_); }
  // Its exit status once it ends, -1 when it has not within `seconds` (a
  // guard against a hang).
  int wait(double seconds = 30) {
    const auto start = std::chrono::steady_clock::now();
    while (seconds_since(start) < seconds) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        read_screen();
        return shell_status(status);
      }
      read_screen();  // a program whose terminal is full would never end
    }
    return -1;
  }

 private:
  // What its terminal shows within a tenth of a second.
  void read_screen() {
    pollfd p{terminal_.master(), POLLIN, 0};
    if (poll(&p, 1, 100) != 1 || (p.revents & POLLIN) == 0) return;
    char buffer[512];
    const ssize_t n = read(terminal_.master(), buffer, sizeof buffer);
    if (n > 0) screen_.append(buffer, static_cast<size_t>(n));
  }

  Pty terminal_;
  std::string quit_;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string screen_;
};

struct Tool {
  const char* name;
  std::vector<std::string> argv;  // "{device}" stands for the line
  const char* ready;              // what it shows once it has the line
  const char* refusal;            // what it shows when it may not have it
  const char* quit;               // the keys that end it
  // The lock file that keeps chronex off, by what lock_file_names gives the
  // device's own path: cu's, minicom's; none for picocom, which flocks.
  int lock_name;
};

const Tool kTools[] = {
    {"cu", {"/usr/bin/cu", "-l", "{device}", "-s", "1200"}, "Connected.", "Line in use", "\r~.", 1},
    {"minicom",
     {"/usr/bin/minicom", "-D", "{device}"},
     "CTRL-A Z for help",
     "Device {device} is locked",
     "\x01q\r",
     0},
    {"picocom",
     {"/usr/bin/picocom", "{device}"},
     "Terminal ready",
     "FATAL: cannot lock {device}",
     "\x01\x18",
     -1},
};

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string last_component(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string with_device(std::string text, const std::string& device) {
  const size_t at = text.find("{device}");
  if (at != std::string::npos) text.replace(at, 8, device);
  return text;
}

struct Case {
  const Tool* tool;
  bool by_link;  // chronex is given a link to the device
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.tool->name << (c.by_link ? " by a link" : " by its name");
}

class SerialTool : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(tool().argv[0].c_str(), X_OK), 0)
        << tool().argv[0] << " is missing: scripts/test installs it";
    // cu does its work as the user uucp.
    ASSERT_EQ(chmod(zabsim_.slave_path().c_str(), 0666), 0);
    std::filesystem::create_symlink(zabsim_.slave_path(), link_);
    write_file(folder_.file("chronex.cfg"), "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
    std::filesystem::create_directory(home_);
  }
  void TearDown() override {
    // Nothing is left in the machine's lock folder for this line.
    for (const std::string& name : lock_file_names(chronex_device())) {
      EXPECT_FALSE(std::filesystem::exists(std::string(kLockFolder) + "/" + name)) << name;
    }
  }

  const Tool& tool() const { return *GetParam().tool; }
  std::string chronex_device() const { return GetParam().by_link ? link_ : zabsim_.slave_path(); }
  std::vector<std::string> environment() const {
    std::vector<std::string> env = chronex_environment(folder_, chronex_device());
    for (std::string& variable : env) {
      if (variable.rfind("CHRONEX_LOCKDIR=", 0) == 0) variable = "CHRONEX_LOCKDIR=/run/lock";
    }
    return env;
  }
  std::unique_ptr<TerminalProgram> start_tool() const {
    std::vector<std::string> argv;
    for (const std::string& a : tool().argv) argv.push_back(with_device(a, zabsim_.slave_path()));
    return std::make_unique<TerminalProgram>(argv, home_, tool().quit);
  }
  std::string received() const { return read_file(folder_.file("received")); }

  ScratchFolder folder_;
  std::string home_ = folder_.file("home");
  Zabsim zabsim_{{"--record", folder_.file("received")}};
  // Named after the line: a lock file under the link's name lies in the
  // machine's lock folder, beside those of the other cases that run at the
  // same time.
  std::string link_ = folder_.file("modem-" + last_component(zabsim_.slave_path()));
};

// The program has the line: chronex sends nothing, names the holder, and
// ends with status 6.
TEST_P(SerialTool, HoldingTheLineKeepsChronexOff) {
  const auto program = start_tool();
  ASSERT_TRUE(program->shows(tool().ready)) << program->screen();
  const std::string before = received();

  write_file(folder_.file("input"), "");
  const Finished run = run_chronex(folder_.file(""), environment(), folder_.file("input"));
  EXPECT_EQ(run.status, 6) << run.errors;
  std::string holder = "another process (it holds the device's lock)";
  if (tool().lock_name >= 0) {
    const std::string name = lock_file_names(zabsim_.slave_path())[tool().lock_name];
    holder = "process " + std::to_string(program->pid()) + " (lock file " + kLockFolder + "/" +
             name + ")";
  }
  EXPECT_EQ(run.errors, "chronex: no call: " + chronex_device() + " is in use by " + holder +
                            "; nothing sent\n");
  EXPECT_EQ(received(), before);

  ASSERT_TRUE(program->quit());
  EXPECT_EQ(program->wait(), 0) << program->screen();
}

// chronex has the line: the program, started in the middle of the call,
// refuses it and ends, and the call goes on to its end untouched.
TEST_P(SerialTool, ACallKeepsTheProgramOff) {
  write_file(folder_.file("input"), "");
  const Running chronex = start_chronex(folder_.file(""), environment(), folder_.file("input"));
  std::unique_ptr<TerminalProgram> program;
  int program_status = -1;
  Watch watch;
  watch.output = [&](pid_t, const std::string& output) {
    if (program || output.find("modem answer= CONNECT") == std::string::npos) return;
    program = start_tool();
    program_status = program->wait();
  };
  const Finished run = finish_chronex(chronex, watch);
  ASSERT_TRUE(program) << run.output;
  EXPECT_NE(program_status, 0);
  EXPECT_NE(program->screen().find(with_device(tool().refusal, zabsim_.slave_path())),
            std::string::npos)
      << program->screen();

  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.errors.find(": 15 lines, clocks set, log written\n"), std::string::npos)
      << run.errors;
  // The modem heard chronex alone: one dial, the reset before it and after
  // the hang-up, and nothing else.
  const std::string modem_got = received();
  EXPECT_EQ(count(modem_got, "ATD"), 1u) << modem_got;
  EXPECT_EQ(count(modem_got, "AT"), count(modem_got, "ATZ\r") + 3) << modem_got;
  EXPECT_EQ(count(modem_got, "ATZ\r"), 2u) << modem_got;
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
  return std::string(info.param.tool->name) + (info.param.by_link ? "ByALink" : "ByItsName");
}

INSTANTIATE_TEST_SUITE_P(Tools, SerialTool,
                         testing::Values(Case{&kTools[0], true}, Case{&kTools[0], false},
                                         Case{&kTools[1], true}, Case{&kTools[1], false},
                                         Case{&kTools[2], true}, Case{&kTools[2], false}),
                         case_name);

}  // namespace
}  // namespace chronex
