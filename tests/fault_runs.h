// For the fault matrix: the real programs run under a deadline, with what
// each left behind collected (standard output and error, exit status, CPU
// time, peak memory), and a small peer that plays the modem and the service
// on a pseudo-terminal, so that the line can do what no service would.
#ifndef CHRONEX_TESTS_FAULT_RUNS_H_
#define CHRONEX_TESTS_FAULT_RUNS_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/processes.h"

namespace chronex {

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct RunOptions {
  std::vector<std::string> argv;
  std::vector<std::string> env;
  std::string folder;
  std::string input = "/dev/null";  // standard input
  double deadline_seconds = 60;     // killed after this
  bool as_nobody = false;           // drop root: permissions then count
  // The file size limit, as a full disk: writes beyond it fail. The program
  // itself must ignore SIGXFSZ, so that they fail with EFBIG. -1: none.
  long file_size_limit = -1;
  // The most descriptors the program may hold open (ulimit -n), counted
  // with 0-2; it then starts with no other descriptor of ours. -1: none.
  long open_files_limit = -1;
  std::function<void(pid_t)> started;  // called with the process id
  double signal_after_seconds = -1;    // `signal_number` then, when not negative
  int signal_number = SIGTERM;
  // Descriptors the program starts without (">&-"), and signals it starts
  // with ignored (as under nohup).
  std::vector<int> closed;
  std::vector<int> ignored_signals;
};

// A process's CPU time so far and its resident memory now, from /proc.
struct ProcessSample {
  double cpu_seconds = 0;
  long rss_kb = 0;
};

inline ProcessSample sample_process(pid_t pid) {
  ProcessSample sample;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  // Fields 14 and 15 are the user and system time in clock ticks; the name
  // (field 2) holds no blanks here.
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    if (i >= 14) sample.cpu_seconds += std::stod(field) / sysconf(_SC_CLK_TCK);
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) sample.rss_kb = std::stol(line.substr(6));
  }
  return sample;
}

struct Outcome {
  bool ended = false;  // false: killed at the deadline
  int status = -1;     // exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
  double wall_seconds = 0;
  double cpu_seconds = 0;  // user and system
  long max_rss_kb = 0;
};

// Runs a program to its end or its deadline.
inline Outcome run_bounded(const RunOptions& o) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    const int in = open(o.input.c_str(), O_RDONLY);
    if (in >= 0) dup2(in, STDIN_FILENO);
    if (in > STDERR_FILENO) close(in);
    for (const int fd : o.closed) close(fd);
    for (const int signal_number : o.ignored_signals) signal(signal_number, SIG_IGN);
    if (o.file_size_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(o.file_size_limit),
                         static_cast<rlim_t>(o.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (o.open_files_limit >= 0) {
      // The test's own descriptors would count against the limit.
      close_range(STDERR_FILENO + 1, ~0U, 0);
      const rlimit limit{static_cast<rlim_t>(o.open_files_limit),
                         static_cast<rlim_t>(o.open_files_limit)};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (!o.folder.empty() && chdir(o.folder.c_str()) != 0) _exit(126);
    if (o.as_nobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
    std::vector<char*> args, envp;
    for (const std::string& a : o.argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : o.env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (o.started) o.started(pid);
  std::thread signaller;
  if (o.signal_after_seconds >= 0) {
    signaller = std::thread([pid, o] {
      std::this_thread::sleep_for(std::chrono::duration<double>(o.signal_after_seconds));
      kill(pid, o.signal_number);
    });
  }
  Outcome outcome;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open_pipes = 2;
  bool killed = false;
  while (open_pipes > 0) {
    const double left = o.deadline_seconds - seconds_since(start);
    if (left <= 0 && !killed) {
      kill(pid, SIGKILL);
      killed = true;
    }
    if (poll(fds, 2, killed ? 1000 : static_cast<int>(left * 1000) + 1) <= 0) {
      if (killed) break;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  if (signaller.joinable()) signaller.join();
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  outcome.wall_seconds = seconds_since(start);
  outcome.ended = !killed;
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  outcome.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                        usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  outcome.max_rss_kb = usage.ru_maxrss;
  return outcome;
}

// The other end of a pseudo-terminal, played by a thread running `script`.
// The master side closes when the script returns, unless it closed it itself
// (the peer vanishes). The peer goes on reading what chronex sends until it
// is destroyed, so chronex never blocks on a full line.
class LinePeer {
 public:
  explicit LinePeer(std::function<void(LinePeer&)> script) {
    // Without blocking: a write must never hang the test when chronex has
    // stopped reading.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    grantpt(master_);
    unlockpt(master_);
    slave_path_ = ptsname(master_);
    // A run as nobody must be able to open it too.
    chmod(slave_path_.c_str(), 0666);
    thread_ = std::thread([this, script] {
      script(*this);
      drain_until_stopped();
    });
  }
  ~LinePeer() {
    stop();
    close_master();
  }
  LinePeer(const LinePeer&) = delete;
  LinePeer& operator=(const LinePeer&) = delete;

  const std::string& slave_path() const { return slave_path_; }

  // The next byte from chronex, or -1 when none came within `seconds`.
  // Until chronex has opened its side, the master reports a hang-up; that
  // is waited out like silence.
  int read_byte(double seconds) {
    const auto start = std::chrono::steady_clock::now();
    while (master_ >= 0 && !stop_) {
      const double left = seconds - seconds_since(start);
      if (left <= 0) return -1;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, std::min(static_cast<int>(left * 1000) + 1, 50)) <= 0) continue;
      unsigned char c = 0;
      if (read(master_, &c, 1) == 1) {
        received_ += static_cast<char>(c);
        return c;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  bool write_all(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size() && !stop_) {
      pollfd p{master_, POLLOUT, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n < 0) return false;
      done += static_cast<size_t>(n);
    }
    return done == bytes.size();
  }
  // Plays an echoing Hayes modem up to the dial command: every byte echoed,
  // "OK" to each command, `dial_answer` ("CONNECT", "NO CARRIER") to the dial.
  void play_modem(const std::string& dial_answer) {
    std::string command;
    for (int c; !stop_ && (c = read_byte(10)) >= 0;) {
      write_all(std::string(1, static_cast<char>(c)));
      if (c != '\r') {
        command += static_cast<char>(c);
        continue;
      }
      const bool dial = command.rfind("ATD", 0) == 0;
      // A modem answers a little later, byte by byte, once chronex reads:
      // what arrives before, the serial port does not keep.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      for (const char b : "\r\n" + (dial ? dial_answer : std::string("OK")) + "\r\n") {
        write_all(std::string(1, b));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      command.clear();
      if (dial) return;
    }
  }
  // Sends a line and waits for the character chronex sends back for it; a
  // line that came before chronex was reading is sent again. Then leaves
  // chronex a moment to show it: a byte that arrives while chronex is not
  // reading the line is lost, as on the PC's serial port. With
  // `a_second_after`, the line's last character goes a second after the
  // previous line's, as the service sends them.
  bool send_line(const std::string& line, bool a_second_after = false) {
    for (int attempt = 0; attempt < 4 && !stop_; ++attempt) {
      if (!write_all(line.substr(0, line.size() - 1))) return false;
      if (a_second_after) std::this_thread::sleep_until(last_sent_ + std::chrono::seconds(1));
      if (!write_all(line.substr(line.size() - 1))) return false;
      last_sent_ = std::chrono::steady_clock::now();
      if (read_byte(1.5) >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return true;
      }
    }
    return false;
  }
  // Sends the service's time-code lines for the seconds from `first` on
  // (lines ending in "#"), each once the previous one came back; with
  // `a_second_apart`, each a second after the one before, as chronex needs
  // the lines whose time code it uses.
  void send_time_codes(int count, int first = 9, bool a_second_apart = false) {
    for (int i = 0; i < count && !stop_; ++i) {
      if (!send_line(time_code_line(first + i), a_second_apart)) return;
    }
  }
  // The process on the other side of the line (once it runs).
  void set_client(pid_t pid) { client_ = pid; }
  // Stops the client (SIGSTOP) while the service goes on sending `count`
  // time-code lines a second apart from the second `first` on, then lets it
  // go on (SIGCONT): what was sent meanwhile waits in the kernel, as behind
  // a stopped, swapped-out or starved program. The stop comes half a second
  // after the last line, when the client is surely reading the next one.
  void send_while_client_stopped(int count, int first) {
    std::this_thread::sleep_until(last_sent_ + std::chrono::milliseconds(500));
    kill(client_, SIGSTOP);
    for (int i = 0; i < count && !stop_; ++i) {
      std::this_thread::sleep_until(last_sent_ + std::chrono::seconds(1));
      write_all(time_code_line(first + i));
      last_sent_ = std::chrono::steady_clock::now();
    }
    kill(client_, SIGCONT);
  }
  void close_master() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  bool stopping() const { return stop_; }

  // Everything chronex sent, once it has ended: the peer stops, and what is
  // still queued on the line is read too.
  std::string everything_received() {
    stop();
    for (unsigned char c; master_ >= 0 && read(master_, &c, 1) == 1;)
      received_ += static_cast<char>(c);
    return received_;
  }

 private:
  // The service's line for 17:03:09 + `second` - 9 on the call's day.
  static std::string time_code_line(int second) {
    char line[64];
    std::snprintf(line, sizeof line, "\r\n26-12-15 17:%02d:%02d 00 UTC #", 3 + second / 60,
                  second % 60);
    return line;
  }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void drain_until_stopped() {
    while (!stop_ && master_ >= 0) read_byte(0.2);
  }

  int master_ = -1;
  std::string slave_path_;
  std::string received_;  // by the peer's thread, until it is stopped
  std::atomic<bool> stop_{false};
  std::chrono::steady_clock::time_point last_sent_;  // the last line's last character
  std::atomic<pid_t> client_{-1};
  std::thread thread_;
};

}  // namespace chronex

#endif  // CHRONEX_TESTS_FAULT_RUNS_H_
