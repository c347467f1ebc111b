// timing_bench: how closely chronex on Linux follows the line.
//
//   timing_bench [--lines N] [--error-correction MS] [--delay MS]
//                [--delay-back MS] [--jitter MS] [--measure-after N |
//                --no-measure] [--settings N]
//
//   --lines             time-code lines in the call (default 300; a call
//                       lasts N seconds and more)
//   --error-correction  the simulated modem holds the service's bytes in
//                       blocks, each up to MS milliseconds, as an
//                       error-correcting modem does (zabsim's option)
//   --delay, --delay-back, --jitter, --measure-after, --no-measure
//                       the telephone line and the service's measurement,
//                       as zabsim's options of those names
//   --settings          after the call, N calls that set the clocks (a clock
//                       file's, five minutes off before each), and how far
//                       each left the computer clock from the service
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
//     modem's hold or the telephone line's delay. Each kind of line apart:
//     those the service has measured ("#") and those it has not ("*").
// (c) The CPU time of that whole call, user and system, as a share of its
//     wall time; and the same for the simulated line that served it.
// (d) With --settings: each setting call's computer clock against the
//     service (which runs on the system clock) just after it ended, and
//     whether its setting line was one the service had measured.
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
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/file_owners.h"
#include "common/time_units.h"
#include "platform/clock_file.h"
#include "platform/local_time.h"
#include "platform/sock_refclock.h"
#include "platform/waiting.h"
#include "sim/sim_setup.h"
#include "zabsim/pty_line.h"
#include "zabsim/zabsim_options.h"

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
  return usage.ru_utime.tv_sec + micros_as_seconds(usage.ru_utime.tv_usec) + usage.ru_stime.tv_sec +
         micros_as_seconds(usage.ru_stime.tv_usec);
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
  const int64_t phase = (now + kMicrosPerSecond / 2) % kMicrosPerSecond;
  sleep_until_us(monotonic_now_us() + kMicrosPerSecond - phase);
}

struct Call {
  std::vector<int64_t> latencies;
  std::vector<int64_t> echoes;
  std::vector<int64_t> sample_errors;
  std::vector<int64_t> lateness;             // samples of "#" lines
  std::vector<int64_t> unmeasured_lateness;  // of "*" lines
  std::vector<int64_t> one_ways;
  double client_cpu = 0;
  double client_wall = 0;
  double line_cpu = 0;
  int status = -1;
};

// chronex's environment for a call on `line` in `folder`; a feed to the
// bench's socket with `refclock`.
std::vector<std::string> client_environment(const std::filesystem::path& folder,
                                            const PtyLine& line, bool refclock) {
  std::vector<std::string> env = {
      "CHRONEX_COM1=" + line.slave_path(),
      "CHRONEX_COM2=" + (folder / "no-com2").string(),
      "CHRONEX_CLOCK=" + (folder / "clock").string(),
      "CHRONEX_LPT=" + (folder / "lpt").string(),
      "TZ=MST7MDT,M3.2.0,M11.1.0",
  };
  if (refclock) env.push_back("CHRONEX_REFCLOCK=sock:" + (folder / "samples.sock").string());
  return env;
}

// Starts chronex in `folder` with `env`, its standard streams on /dev/null
// but for standard error, which goes to the file "stderr" there.
pid_t start_client(const std::string& chronex, const std::filesystem::path& folder,
                   const std::vector<std::string>& env) {
  const pid_t client = fork();
  if (client == 0) {
    const int null = open("/dev/null", O_RDWR);
    const int errors = open((folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    if (chdir(folder.c_str()) != 0) _exit(126);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(chronex.c_str()), nullptr};
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  return client;
}

// The line of a call: the simulated service on the system clock behind the
// given telephone line.
SimSetup line_setup(const SimSetup& telephone_line) {
  SimSetup setup = telephone_line;
  setup.service_utc_start = from_micros(system_now_us());
  return setup;
}

// One call of chronex against the simulated service, which stops after
// `lines` time-code lines; an echo round trip midway between each two.
Call measured_call(const std::string& chronex, int lines, const SimSetup& telephone_line) {
  EchoLoop echo_loop;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("timing-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // Tone dialing, COM1, echo, 1200 bit/s, pulses, clocks not set (so that
  // samples go out), no log; US Mountain.
  std::ofstream(folder / "chronex.cfg", std::ios::binary) << "T9,5550142\r\n1ehydn\r\nm\r\n1\r\n1";
  SampleSink sink((folder / "samples.sock").string());

  SimSetup setup = line_setup(telephone_line);
  const int64_t start_us = monotonic_now_us();
  setup.service_stops_after_lines = lines + 3;  // and the three lines of text
  PtyLine line(setup, start_us, 0);
  Call call;
  int64_t pending_at = -1;
  uint8_t pending = 0;
  // When the service's write of each on-time character returned, on the
  // system clock, by the second it marks (the service runs on the system
  // clock, so the nearest whole second).
  std::map<int64_t, int64_t> on_time_written_us;  // taken as the write starts
  std::map<int64_t, uint8_t> on_time_byte;        // "#" or "*", by second
  line.on_writing = [&](uint8_t byte) {
    const int64_t system_us = system_now_us();
    if (byte == '*' || byte == '#') {
      const int64_t second = (system_us + kMicrosPerSecond / 2) / kMicrosPerSecond;
      on_time_written_us[second] = system_us;
      on_time_byte[second] = byte;
    }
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

  const int64_t call_start = monotonic_now_us();
  const pid_t client = start_client(chronex, folder, client_environment(folder, line, true));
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
  call.client_wall = micros_as_seconds(monotonic_now_us() - call_start);
  call.client_cpu = cpu_seconds(usage);
  call.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const uint64_t one = 1;
  if (write(stop.get(), &one, sizeof one) < 0) std::perror("timing_bench: stop");
  driver.join();
  for (const SockSample& sample : sink.finish()) {
    const int64_t second =
        std::llround(sample.tv_sec + micros_as_seconds(sample.tv_usec) + sample.offset);
    const auto byte = on_time_byte.find(second);
    const bool measured = byte != on_time_byte.end() && byte->second == '#';
    (measured ? call.lateness : call.unmeasured_lateness)
        .push_back(std::llround(-sample.offset * kMicrosPerSecond));
    const auto written = on_time_written_us.find(second);
    if (written == on_time_written_us.end()) continue;
    call.sample_errors.push_back(sample.tv_sec * kMicrosPerSecond + sample.tv_usec -
                                 written->second);
  }
  std::filesystem::remove_all(folder);
  return call;
}

// A setting call on the telephone line: the clock file five minutes behind
// before it, and after it the computer clock's offset from the service, in
// microseconds (+: ahead); the call's standard error beside it.
struct Setting {
  int64_t offset_us = 0;
  int status = -1;
  std::string errors;
};

Setting setting_call(const std::string& chronex, const SimSetup& telephone_line) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("timing-bench-set-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // As the call above, but the clocks set and no pulses, so that the call
  // ends with the comparison after the setting.
  std::ofstream(folder / "chronex.cfg", std::ios::binary) << "T9,5550142\r\n1ehnsn\r\nm\r\n1\r\n1";
  std::ofstream(folder / "clock", std::ios::binary) << "dos -300\ncmos -300\n";
  SimSetup setup = line_setup(telephone_line);
  PtyLine line(setup, monotonic_now_us(), 0);
  const UniqueFd stop(eventfd(0, EFD_CLOEXEC));
  std::thread driver([&] { line.run(stop.get()); });
  const pid_t client = start_client(chronex, folder, client_environment(folder, line, false));
  int status = 0;
  waitpid(client, &status, 0);
  const uint64_t one = 1;
  if (write(stop.get(), &one, sizeof one) < 0) std::perror("timing_bench: stop");
  driver.join();
  Setting setting;
  setting.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const Result<ClockOffsets> offsets = read_clock_offsets((folder / "clock").string());
  if (offsets.ok()) setting.offset_us = offsets->dos_us;
  std::ifstream errors(folder / "stderr");
  setting.errors.assign(std::istreambuf_iterator<char>(errors), {});
  std::filesystem::remove_all(folder);
  return setting;
}

}  // namespace
}  // namespace chronex::sim

int main(int argc, char* argv[]) {
  using namespace chronex::sim;
  int lines = 300;
  int settings = 0;
  // The rest are zabsim's options for the line and the modem.
  std::vector<const char*> line_args = {"timing_bench"};
  bool understood = true;
  for (int i = 1; i < argc; ++i) {
    const int value = i + 1 < argc ? std::atoi(argv[i + 1]) : -1;
    if (std::strcmp(argv[i], "--lines") == 0 && value >= 1) {
      lines = value;
      ++i;
    } else if (std::strcmp(argv[i], "--settings") == 0 && value >= 0) {
      settings = value;
      ++i;
    } else {
      line_args.push_back(argv[i]);
    }
  }
  const chronex::Result<ZabsimOptions> parsed =
      parse_zabsim_options(static_cast<int>(line_args.size()), line_args.data());
  const std::string error = parsed.ok() ? "" : parsed.failure().why;
  understood = parsed.ok() && parsed->request == ZabsimOptions::Request::kServe;
  if (!understood) {
    std::fprintf(stderr,
                 "usage: timing_bench [--lines N] [--settings N] [--error-correction MS]\n"
                 "                    [--delay MS] [--delay-back MS] [--jitter MS]\n"
                 "                    [--measure-after N | --no-measure]\n%s%s",
                 error.c_str(), error.empty() ? "" : "\n");
    return 2;
  }
  const SimSetup& telephone_line = parsed->setup;
  prctl(PR_SET_TIMERSLACK, 1UL);
  const std::string chronex =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../client/chronex")
          .lexically_normal()
          .string();

  std::printf("timing_bench: a call of %d time-code lines, about %d s", lines, lines + 35);
  if (telephone_line.error_correction_hold_us > 0) {
    std::printf(
        ", through a modem holding blocks up to %lld ms",
        static_cast<long long>(telephone_line.error_correction_hold_us / chronex::kMicrosPerMilli));
  }
  std::printf(", a line of %.1f ms out and %.1f ms back (jitter %.1f ms), a service that %s\n",
              chronex::micros_as_millis(telephone_line.line_delay_us),
              chronex::micros_as_millis(telephone_line.line_delay_back_us),
              chronex::micros_as_millis(telephone_line.line_jitter_us),
              telephone_line.service_round_trips == 0 ? "never measures"
              : telephone_line.service_round_trips == 1
                  ? "measures at once"
                  : ("measures after " + std::to_string(telephone_line.service_round_trips) +
                     " round trips")
                        .c_str());
  std::fflush(stdout);
  const Call call = measured_call(chronex, lines, telephone_line);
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
  std::printf("sample lateness, # lines (%3zu)  median %7.1f us   p99 %7.1f us   max %7.1f us\n",
              call.lateness.size(), lateness.median_us, lateness.p99_us, lateness.max_us);
  const Figures unmeasured = figures_of(call.unmeasured_lateness);
  std::printf("sample lateness, * lines (%3zu)  median %7.1f us   p99 %7.1f us   max %7.1f us\n",
              call.unmeasured_lateness.size(), unmeasured.median_us, unmeasured.p99_us,
              unmeasured.max_us);
  std::printf("chronex CPU                    %.3f s of %.1f s wall = %.3f %%\n", call.client_cpu,
              call.client_wall, 100 * call.client_cpu / call.client_wall);
  std::printf("simulated line CPU             %.3f s = %.3f %%\n", call.line_cpu,
              100 * call.line_cpu / call.client_wall);
  for (int i = 0; i < settings; ++i) {
    const Setting setting = setting_call(chronex, telephone_line);
    // chronex says on standard error when it set the clock from a line the
    // service had not measured.
    const bool unmeasured = setting.errors.find("not measured") != std::string::npos;
    std::printf("setting %d: status %d, computer clock %+8.2f ms from the service%s\n", i + 1,
                setting.status, chronex::micros_as_millis(setting.offset_us),
                unmeasured ? " (set from a line the service had not measured)" : "");
    if (setting.status != 0) std::fputs(setting.errors.c_str(), stdout);
  }
  return 0;
}
