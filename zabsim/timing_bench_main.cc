// timing_bench: how closely chronex on Linux follows the line.
//
//   timing_bench [--lines N] [--error-correction MS]
//
//   --lines             time-code lines in the call (default 300; a call
//                       lasts N seconds and more)
//   --error-correction  the simulated modem holds the service's bytes in
//                       blocks, each up to MS milliseconds, as an
//                       error-correcting modem does (zabsim's option)
//
// (a) The on-time latency: from the moment the simulated service writes an
//     on-time character to the pseudo-terminal until chronex's returned
//     character is read back from it, over N time-code lines of one call
//     (pulses on, so the call goes on for as long as the service sends).
//     Beside it the floor: the same round trip through a minimal echo loop
//     on a pseudo-terminal (a process that reads a byte and writes it back),
//     measured during the same call, midway between the on-time characters.
// (b) The sample accuracy: for every on-time character, the arrival time
//     chronex handed to its reference-clock feed (a SOCK socket of the
//     bench's own) against the system clock's time just before the service
//     wrote that character to the pseudo-terminal (taken before the write,
//     as the reader may run before the writer's write returns). Beside it
//     the one-way floor, measured the same way on the echo loop: from just
//     before its write to the return of the echoing process's read. And
//     each sample's lateness: its arrival time against the second its line
//     marks (the service runs on the system clock), which is what a time
//     daemon sees; it holds the floor and whatever the line adds, such as a
//     modem's hold.
// (c) The CPU time of that whole call, user and system, as a share of its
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
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/file_owners.h"
#include "platform/local_time.h"
#include "platform/sock_refclock.h"
#include "platform/waiting.h"
#include "sim/sim_setup.h"
#include "zabsim/pty_line.h"

namespace chronex::sim {
namespace {

struct Figures {
  double median_us = 0;
  double p99_us = 0;
  double max_us = 0;
};

Figures figures_of(std::vector<int64_t> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end());
  const size_t n = samples.size();
  const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
  const size_t p99 = std::min(n - 1, static_cast<size_t>(0.99 * n));
  return {median, static_cast<double>(samples[p99]), static_cast<double>(samples.back())};
}

double cpu_seconds(const rusage& usage) {
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

// One byte through the echo loop: the round trip on CLOCK_MONOTONIC, and the
// one way to the echoing process's read on the system clock; -1 when the
// byte did not come back.
struct Trip {
  int64_t round_trip_us = -1;
  int64_t one_way_us = -1;
};

// The floors: a process that echoes the slave side of a pseudo-terminal and
// reports, through a pipe, the system clock's time at which each read
// returned; and trips of one byte through it.
class EchoLoop {
 public:
  EchoLoop() {
    int times[2];
    if (pipe2(times, O_CLOEXEC) != 0) return;
    times_.reset(times[0]);
    const UniqueFd times_writer(times[1]);
    master_.reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    grantpt(master_.get());
    unlockpt(master_.get());
    char name[128] = {};
    ptsname_r(master_.get(), name, sizeof name);
    const UniqueFd slave(open(name, O_RDWR | O_NOCTTY));
    termios mode{};
    tcgetattr(slave.get(), &mode);
    cfmakeraw(&mode);
    tcsetattr(slave.get(), TCSANOW, &mode);
    echo_ = fork();
    if (echo_ == 0) {
      char byte = 0;
      while (read(slave.get(), &byte, 1) == 1) {
        const int64_t arrival_us = system_now_us();
        if (write(slave.get(), &byte, 1) != 1 ||
            write(times_writer.get(), &arrival_us, sizeof arrival_us) != sizeof arrival_us) {
          break;
        }
      }
      _exit(0);
    }
    // The slave side and the pipe's writing end are the echo's alone now.
  }
  ~EchoLoop() {
    kill(echo_, SIGTERM);
    waitpid(echo_, nullptr, 0);
  }

  Trip trip() {
    const char byte = '#';
    const int64_t writing_system = system_now_us();
    if (write(master_.get(), &byte, 1) != 1) return {};
    const int64_t sent = monotonic_now_us();
    pollfd p{master_.get(), POLLIN, 0};
    char back = 0;
    int64_t arrival_us = 0;
    if (poll(&p, 1, 1000) != 1 || read(master_.get(), &back, 1) != 1 ||
        read(times_.get(), &arrival_us, sizeof arrival_us) != sizeof arrival_us) {
      return {};
    }
    return {monotonic_now_us() - sent, arrival_us - writing_system};
  }

 private:
  UniqueFd master_;
  UniqueFd times_;
  pid_t echo_ = -1;
};

// The bench's end of chronex's reference-clock feed: a datagram socket where
// chronyd's would be. Nobody waits on it while an on-time character is under
// way: the samples are taken midway between the seconds, so that a reader
// woken by chronex's sample does not compete with chronex for the processor
// while its echo is measured (the socket holds a few seconds' samples).
class SampleSink {
 public:
  explicit SampleSink(const std::string& path) {
    fd_.reset(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      std::perror("timing_bench: sample socket");
    }
  }
  // Takes the samples that have come, without waiting.
  void take() {
    SockSample sample;
    while (recv(fd_.get(), &sample, sizeof sample, 0) == sizeof sample) samples_.push_back(sample);
  }
  // The samples taken, the last ones among them.
  std::vector<SockSample> finish() {
    take();
    return samples_;
  }

 private:
  UniqueFd fd_;
  std::vector<SockSample> samples_;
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
  std::vector<int64_t> sample_errors;
  std::vector<int64_t> lateness;
  std::vector<int64_t> one_ways;
  double client_cpu = 0;
  double client_wall = 0;
  double line_cpu = 0;
  int status = -1;
};

// One call of chronex against the simulated service, which stops after
// `lines` time-code lines; an echo round trip midway between each two.
Call measured_call(const std::string& chronex, int lines, int64_t hold_us) {
  EchoLoop echo_loop;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("timing-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // Tone dialing, COM1, echo, 1200 bit/s, pulses, clocks not set (so that
  // samples go out), no log; US Mountain.
  std::ofstream(folder / "chronex.cfg", std::ios::binary) << "T9,5550142\r\n1ehydn\r\nm\r\n1\r\n1";
  SampleSink sink((folder / "samples.sock").string());

  SimSetup setup;
  setup.service_utc_start = from_micros(system_now_us());
  const int64_t start_us = monotonic_now_us();
  setup.service_stops_after_lines = lines + 3;  // and the three lines of text
  setup.error_correction_hold_us = hold_us;
  PtyLine line(setup, start_us, 0);
  Call call;
  int64_t pending_at = -1;
  uint8_t pending = 0;
  // When the service's write of each on-time character returned, on the
  // system clock, by the second it marks (the service runs on the system
  // clock, so the nearest whole second).
  std::map<int64_t, int64_t> on_time_written_us;  // taken as the write starts
  line.on_writing = [&](uint8_t byte) {
    const int64_t system_us = system_now_us();
    if (byte == '*' || byte == '#') on_time_written_us[(system_us + 500000) / 1000000] = system_us;
  };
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
      "CHRONEX_REFCLOCK=sock:" + (folder / "samples.sock").string(),
  };
  const int64_t call_start = monotonic_now_us();
  const pid_t client = fork();
  if (client == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    if (chdir(folder.c_str()) != 0) _exit(126);
    char* envp[] = {const_cast<char*>(env[0].c_str()),
                    const_cast<char*>(env[1].c_str()),
                    const_cast<char*>(env[2].c_str()),
                    const_cast<char*>(env[3].c_str()),
                    const_cast<char*>(env[4].c_str()),
                    const_cast<char*>(env[5].c_str()),
                    nullptr};
    char* argv[] = {const_cast<char*>(chronex.c_str()), nullptr};
    execve(argv[0], argv, envp);
    _exit(127);
  }
  const UniqueFd stop(eventfd(0, EFD_CLOEXEC));
  std::thread driver([&] {
    line.run(stop.get());
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    call.line_cpu = cpu_seconds(usage);
  });
  std::atomic<bool> call_over{false};
  std::thread echoes([&] {
    for (sleep_to_half_second(); !call_over; sleep_to_half_second()) {
      const Trip trip = echo_loop.trip();
      if (trip.round_trip_us >= 0) {
        call.echoes.push_back(trip.round_trip_us);
        call.one_ways.push_back(trip.one_way_us);
      }
      sink.take();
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
  if (write(stop.get(), &one, sizeof one) < 0) std::perror("timing_bench: stop");
  driver.join();
  for (const SockSample& sample : sink.finish()) {
    const int64_t second = std::llround(sample.tv_sec + sample.tv_usec / 1e6 + sample.offset);
    call.lateness.push_back(std::llround(-sample.offset * 1e6));
    const auto written = on_time_written_us.find(second);
    if (written == on_time_written_us.end()) continue;
    call.sample_errors.push_back(sample.tv_sec * 1000000 + sample.tv_usec - written->second);
  }
  std::filesystem::remove_all(folder);
  return call;
}

}  // namespace
}  // namespace chronex::sim

int main(int argc, char* argv[]) {
  using namespace chronex::sim;
  int lines = 300;
  int hold_ms = 0;
  bool understood = true;
  for (int i = 1; i < argc; i += 2) {
    const int value = i + 1 < argc ? std::atoi(argv[i + 1]) : -1;
    if (std::strcmp(argv[i], "--lines") == 0 && value >= 1) {
      lines = value;
    } else if (std::strcmp(argv[i], "--error-correction") == 0 && value >= 1 && value <= 10000) {
      hold_ms = value;
    } else {
      understood = false;
    }
  }
  if (!understood) {
    std::fprintf(stderr, "usage: timing_bench [--lines N] [--error-correction MS]\n");
    return 2;
  }
  prctl(PR_SET_TIMERSLACK, 1UL);
  const std::string chronex =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../client/chronex")
          .lexically_normal()
          .string();

  std::printf("timing_bench: a call of %d time-code lines, about %d s", lines, lines + 35);
  if (hold_ms > 0) std::printf(", through a modem holding blocks up to %d ms", hold_ms);
  std::printf("\n");
  std::fflush(stdout);
  const Call call = measured_call(chronex, lines, hold_ms * int64_t{1000});
  const Figures floor = figures_of(call.echoes);
  const Figures on_time = figures_of(call.latencies);
  const Figures one_way = figures_of(call.one_ways);
  const Figures sample_error = figures_of(call.sample_errors);
  const Figures lateness = figures_of(call.lateness);

  std::printf("chronex exit status            %d\n", call.status);
  std::printf("on-time latency (%3zu lines)     median %7.1f us   p99 %7.1f us\n",
              call.latencies.size(), on_time.median_us, on_time.p99_us);
  std::printf("pty echo floor  (%3zu trips)     median %7.1f us   p99 %7.1f us\n",
              call.echoes.size(), floor.median_us, floor.p99_us);
  std::printf("median above the floor         %7.1f us\n", on_time.median_us - floor.median_us);
  std::printf("sample error    (%3zu samples)   median %7.1f us   p99 %7.1f us\n",
              call.sample_errors.size(), sample_error.median_us, sample_error.p99_us);
  std::printf("pty one-way floor (%3zu trips)   median %7.1f us   p99 %7.1f us\n",
              call.one_ways.size(), one_way.median_us, one_way.p99_us);
  std::printf("sample median above the floor  %7.1f us\n",
              sample_error.median_us - one_way.median_us);
  std::printf("sample lateness (%3zu samples)   median %7.1f us   p99 %7.1f us   max %7.1f us\n",
              call.lateness.size(), lateness.median_us, lateness.p99_us, lateness.max_us);
  std::printf("chronex CPU                    %.3f s of %.1f s wall = %.3f %%\n", call.client_cpu,
              call.client_wall, 100 * call.client_cpu / call.client_wall);
  std::printf("simulated line CPU             %.3f s = %.3f %%\n", call.line_cpu,
              100 * call.line_cpu / call.client_wall);
  return 0;
}
