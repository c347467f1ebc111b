// For the fault matrix: a small peer that plays the modem and the service on
// a pseudo-terminal, so that the line can do what no service would. The
// programs themselves run under a deadline (testsupport/processes.h).
#ifndef CHRONEX_TESTS_FAULT_RUNS_H_
#define CHRONEX_TESTS_FAULT_RUNS_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "common/time_units.h"
#include "testsupport/processes.h"
#include "testsupport/pty.h"

namespace chronex {

// The other end of a pseudo-terminal, played by a thread running `script`.
// The master side closes when the script returns, unless it closed it itself
// (the peer vanishes). The peer goes on reading what chronex sends until it
// is destroyed, so chronex never blocks on a full line.
class LinePeer {
 public:
  explicit LinePeer(std::function<void(LinePeer&)> script) {
    // A run as nobody must be able to open it too.
    chmod(pty_.slave_path().c_str(), 0666);
    thread_ = std::thread([this, script] {
      script(*this);
      drain_until_stopped();
    });
  }
  ~LinePeer() { stop(); }
  LinePeer(const LinePeer&) = delete;
  LinePeer& operator=(const LinePeer&) = delete;

  const std::string& slave_path() const { return pty_.slave_path(); }

  // The next byte from chronex, or -1 when none came within `seconds`.
  // Until chronex has opened its side, the master reports a hang-up; that
  // is waited out like silence.
  int read_byte(double seconds) {
    const auto start = std::chrono::steady_clock::now();
    while (pty_.master() >= 0 && !stop_) {
      const double left = seconds - seconds_since(start);
      if (left <= 0) return -1;
      pollfd p{pty_.master(), POLLIN, 0};
      if (poll(&p, 1, std::min(static_cast<int>(left * kMillisPerSecond) + 1, 50)) <= 0) continue;
      unsigned char c = 0;
      if (read(pty_.master(), &c, 1) == 1) {
        received_ += static_cast<char>(c);
        return c;
      }
      // A hang-up (chronex has not opened its side yet, or has closed it)
      // stays readable, and no event tells of the next open: it is looked
      // at again a little later rather than spun on.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  bool write_all(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size() && !stop_) {
      pollfd p{pty_.master(), POLLOUT, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      const ssize_t n = write(pty_.master(), bytes.data() + done, bytes.size() - done);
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
  // previous line's, as the service sends them, and the rest of the line
  // shortly before it: chronex, which logs, sets and compares the clocks
  // between two such lines, then has most of the second to be reading
  // again, even on a machine that runs many calls at once.
  bool send_line(const std::string& line, bool a_second_after = false) {
    for (int attempt = 0; attempt < 4 && !stop_; ++attempt) {
      if (a_second_after) {
        std::this_thread::sleep_until(last_sent_ + std::chrono::milliseconds(800));
      }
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
  void close_master() { pty_.hang_up(); }
  bool stopping() const { return stop_; }

  // Everything chronex sent, once it has ended: the peer stops, and what is
  // still queued on the line is read too.
  std::string everything_received() {
    stop();
    for (unsigned char c; pty_.master() >= 0 && read(pty_.master(), &c, 1) == 1;)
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
    while (!stop_ && pty_.master() >= 0) read_byte(0.2);
  }

  // Without blocking: a write must never hang the test when chronex has
  // stopped reading.
  Pty pty_{O_NONBLOCK};
  std::string received_;  // by the peer's thread, until it is stopped
  std::atomic<bool> stop_{false};
  std::chrono::steady_clock::time_point last_sent_;  // the last line's last character
  std::atomic<pid_t> client_{-1};
  std::thread thread_;
};

}  // namespace chronex

#endif  // CHRONEX_TESTS_FAULT_RUNS_H_
