// timing_bench: how closely chronex on Linux follows the line.
//
//   timing_bench [--lines N]     (default 300; a call lasts N seconds and more)
//
// (a) The on-time latency: from the moment the simulated service writes an
//     on-time character to the pseudo-terminal until chronex's returned
//     character is read back from it, over N time-code lines of one call
//     (pulses on, so the call goes on for as long as the service sends).
//     Beside it the floor: the same round trip through a minimal echo loop
//     on a pseudo-terminal (a process that reads a byte and writes it back),
//     measured during the same call, midway between the on-time characters.
// (b) The CPU time of that whole call, user and system, as a share of its
//     wall time; and the same for the simulated line that served it.
//
// chronex runs in a scratch folder with a clock file and a printer-port
// file: no real clock or device is touched.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/local_time.h"
#include "platform/waiting.h"
#include "sim/pty_line.h"
#include "sim/sim_setup.h"

namespace chronex::sim {
namespace {

struct Figures {
  double median_us = 0;
  double p99_us = 0;
};

Figures figures_of(std::vector<int64_t> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end());
  const size_t n = samples.size();
  const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
  const size_t p99 = std::min(n - 1, static_cast<size_t>(0.99 * n));
  return {median, static_cast<double>(samples[p99])};
}

double cpu_seconds(const rusage& usage) {
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

// The floor: a process that echoes the slave side of a pseudo-terminal, and
// round trips of one byte through it.
class EchoLoop {
 public:
  EchoLoop() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master_);
    unlockpt(master_);
    char name[128] = {};
    ptsname_r(master_, name, sizeof name);
    const int slave = open(name, O_RDWR | O_NOCTTY);
    termios mode{};
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    echo_ = fork();
    if (echo_ == 0) {
      char byte = 0;
      while (read(slave, &byte, 1) == 1 && write(slave, &byte, 1) == 1) {
      }
      _exit(0);
    }
    close(slave);
  }
  ~EchoLoop() {
    kill(echo_, SIGTERM);
    waitpid(echo_, nullptr, 0);
    close(master_);
  }

  // One round trip in microseconds; -1 when the byte did not come back.
  int64_t round_trip() {
    const char byte = '#';
    if (write(master_, &byte, 1) != 1) return -1;
    const int64_t sent = monotonic_now_us();
    pollfd p{master_, POLLIN, 0};
    char back = 0;
    if (poll(&p, 1, 1000) != 1 || read(master_, &back, 1) != 1) return -1;
    return monotonic_now_us() - sent;
  }

 private:
  int master_ = -1;
  pid_t echo_ = -1;
};

// Sleeps until the next half second of the system clock: midway between two
// of the service's on-time characters, which come on the whole seconds.
void sleep_to_half_second() {
  const int64_t now = system_now_us();
  const int64_t phase = (now + 500000) % 1000000;
  sleep_until_us(monotonic_now_us() + 1000000 - phase);
}

struct Call {
  std::vector<int64_t> latencies;
  std::vector<int64_t> echoes;
  double client_cpu = 0;
  double client_wall = 0;
  double line_cpu = 0;
  int status = -1;
};

// One call of chronex against the simulated service, which stops after
// `lines` time-code lines; an echo round trip midway between each two.
Call measured_call(const std::string& chronex, int lines) {
  EchoLoop echo_loop;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("timing-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // Tone dialing, COM1, echo, 1200 bit/s, pulses, set, no log; US Mountain.
  std::ofstream(folder / "chronex.cfg", std::ios::binary) << "T9,5550142\r\n1ehysn\r\nm\r\n1\r\n1";

  SimSetup setup;
  setup.service_utc_start = from_micros(system_now_us());
  const int64_t start_us = monotonic_now_us();
  setup.service_stops_after_lines = lines + 3;  // and the three lines of text
  PtyLine line(setup, start_us, 0);
  Call call;
  int64_t pending_at = -1;
  uint8_t pending = 0;
  line.on_sent = [&](uint8_t byte, int64_t at_us) {
    if (byte == '*' || byte == '#') {
      pending = byte;
      pending_at = at_us;
    }
  };
  line.on_received = [&](uint8_t byte, int64_t at_us) {
    if (pending_at >= 0 && byte == pending) call.latencies.push_back(at_us - pending_at);
    pending_at = -1;
  };

  const std::string env[] = {
      "CHRONEX_COM1=" + line.slave_path(),
      "CHRONEX_COM2=" + (folder / "no-com2").string(),
      "CHRONEX_CLOCK=" + (folder / "clock").string(),
      "CHRONEX_LPT=" + (folder / "lpt").string(),
      "TZ=MST7MDT,M3.2.0,M11.1.0",
  };
  const int64_t call_start = monotonic_now_us();
  const pid_t client = fork();
  if (client == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    if (chdir(folder.c_str()) != 0) _exit(126);
    char* envp[] = {const_cast<char*>(env[0].c_str()), const_cast<char*>(env[1].c_str()),
                    const_cast<char*>(env[2].c_str()), const_cast<char*>(env[3].c_str()),
                    const_cast<char*>(env[4].c_str()), nullptr};
    char* argv[] = {const_cast<char*>(chronex.c_str()), nullptr};
    execve(argv[0], argv, envp);
    _exit(127);
  }
  const int stop = eventfd(0, EFD_CLOEXEC);
  std::thread driver([&] {
    line.run(stop);
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    call.line_cpu = cpu_seconds(usage);
  });
  std::atomic<bool> call_over{false};
  std::thread echoes([&] {
    for (sleep_to_half_second(); !call_over; sleep_to_half_second()) {
      const int64_t trip = echo_loop.round_trip();
      if (trip >= 0) call.echoes.push_back(trip);
    }
  });
  int status = 0;
  rusage usage{};
  wait4(client, &status, 0, &usage);
  call_over = true;
  echoes.join();
  call.client_wall = (monotonic_now_us() - call_start) / 1e6;
  call.client_cpu = cpu_seconds(usage);
  call.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const uint64_t one = 1;
  if (write(stop, &one, sizeof one) < 0) std::perror("timing_bench: stop");
  driver.join();
  close(stop);
  std::filesystem::remove_all(folder);
  return call;
}

}  // namespace
}  // namespace chronex::sim

int main(int argc, char* argv[]) {
  using namespace chronex::sim;
  int lines = 300;
  if (argc == 3 && std::strcmp(argv[1], "--lines") == 0) lines = std::atoi(argv[2]);
  if ((argc != 1 && argc != 3) || lines < 1) {
    std::fprintf(stderr, "usage: timing_bench [--lines N]\n");
    return 2;
  }
  prctl(PR_SET_TIMERSLACK, 1UL);
  const std::string chronex =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../client/chronex")
          .lexically_normal()
          .string();

  std::printf("timing_bench: a call of %d time-code lines, about %d s\n", lines, lines + 35);
  std::fflush(stdout);
  const Call call = measured_call(chronex, lines);
  const Figures floor = figures_of(call.echoes);
  const Figures on_time = figures_of(call.latencies);

  std::printf("chronex exit status            %d\n", call.status);
  std::printf("on-time latency (%3zu lines)     median %7.1f us   p99 %7.1f us\n",
              call.latencies.size(), on_time.median_us, on_time.p99_us);
  std::printf("pty echo floor  (%3zu trips)     median %7.1f us   p99 %7.1f us\n",
              call.echoes.size(), floor.median_us, floor.p99_us);
  std::printf("median above the floor         %7.1f us\n", on_time.median_us - floor.median_us);
  std::printf("chronex CPU                    %.3f s of %.1f s wall = %.3f %%\n", call.client_cpu,
              call.client_wall, 100 * call.client_cpu / call.client_wall);
  std::printf("simulated line CPU             %.3f s = %.3f %%\n", call.line_cpu,
              100 * call.line_cpu / call.client_wall);
  return 0;
}
