/*
 * Starts programs with fork and execve, gathers what they print and reads back how they ended and
 * what they cost. run_bounded takes both output streams through pipes under a deadline; spawn
 * pipes standard output alone and leaves the reading and reaping to its caller, as Zabsim and the
 * start_chronex and finish_chronex pair do. A child whose setup fails leaves with status 125, 126
 * or 127 instead of running the program.
 */
#include "testsupport/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "common/time_units.h"

namespace chronex {
namespace {

// execve's arrays of an argument or environment list.
std::vector<char*> pointers_to(const std::vector<std::string>& strings) {
  // The pointers lead into `strings`, which must outlive them; execve finds the end of the list by
  // the closing null.
  std::vector<char*> pointers;
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// execve does not search PATH, so argv[0] must be a path. It returns only on failure; _exit then
// skips the exit handlers and stream buffers that the fork copied from the test.
[[noreturn]] void exec(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> args = pointers_to(argv);
  std::vector<char*> envp = pointers_to(env);
  execve(args[0], args.data(), envp.data());
  _exit(127);
}

// Standard input from the file `input`, when it opens.
void take_input(const std::string& input) {
  const int in = open(input.c_str(), O_RDONLY);
  if (in >= 0) dup2(in, STDIN_FILENO);
  // When standard input was closed, open may return 0 itself, and closing that would lose the
  // input again.
  if (in > STDERR_FILENO) close(in);
}

// User and system time together: 1 s 500000 us and 0 s 250000 us make 1.75.
double cpu_seconds_of(const rusage& usage) {
  return usage.ru_utime.tv_sec + micros_as_seconds(usage.ru_utime.tv_usec) + usage.ru_stime.tv_sec +
         micros_as_seconds(usage.ru_stime.tv_usec);
}

// The child's part of run_bounded: its streams, limits and user, then the
// program.
[[noreturn]] void become(const RunOptions& o, int out_fd, int err_fd) {
  dup2(out_fd, STDOUT_FILENO);
  dup2(err_fd, STDERR_FILENO);
  close(out_fd);
  close(err_fd);
  take_input(o.input);
  // Comes after the streams are in place, so that `closed` can name 0, 1 or 2.
  for (const int fd : o.closed) close(fd);
  // Ignored signals stay ignored across execve, whereas handlers would be reset.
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
  // The input file is open by now, so a relative `input` is taken from the test's folder, not from
  // this one.
  if (!o.folder.empty() && chdir(o.folder.c_str()) != 0) _exit(126);
  // The group goes first: once setuid has given up root, setgid would be refused.
  if (o.as_nobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
  exec(o.argv, o.env);
}

// Reads both pipes into `out` and `err` until they close, killing `pid` at
// the deadline; false when it had to.
bool collect(pid_t pid, int out_fd, int err_fd, double deadline_seconds,
             std::chrono::steady_clock::time_point start, std::string* out, std::string* err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {out, err};
  int open_pipes = 2;
  bool killed = false;
  while (open_pipes > 0) {
    const double left = deadline_seconds - seconds_since(start);
    if (left <= 0 && !killed) {
      kill(pid, SIGKILL);
      killed = true;
    }
    // The added millisecond keeps a remainder such as 0.4 ms from becoming a zero timeout and a
    // busy loop. After the kill, one second without data ends the loop, since a descendant of the
    // child may still hold a pipe open.
    if (poll(fds, 2, killed ? 1000 : static_cast<int>(left * kMillisPerSecond) + 1) <= 0) {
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
        // poll skips negative descriptors, so the other pipe can go on alone.
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  return !killed;
}

}  // namespace

// Without CHRONEX_BUILD_DIR, "zabsim/zabsim" becomes "./zabsim/zabsim". Children change folder
// before execve, so a relative result is looked up in the folder they are given.
std::string built(const std::string& program) {
  const char* dir = std::getenv("CHRONEX_BUILD_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/" + program;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> chronex_environment(const ScratchFolder& folder, const std::string& com1) {
  return {"CHRONEX_COM1=" + com1,
          "CHRONEX_COM2=" + folder.file("no-com2"),
          "CHRONEX_CLOCK=" + folder.file("clock"),
          "CHRONEX_LPT=" + folder.file("lpt"),
          "CHRONEX_LOCKDIR=" + folder.file(""),
          kSettingsZone};
}

// The caller must reap the returned process and close `*output`. When no pipe can be made the
// result is -1 and `*output` is left as it was.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& folder, const std::string& input, int* output,
            const std::string& errors) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    take_input(input);
    // Opened before the chdir, so a relative name belongs to the test's folder. Without a name the
    // child shares the test's standard error.
    const int err = errors.empty() ? -1 : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) dup2(err, STDERR_FILENO);
    if (err > STDERR_FILENO) close(err);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    exec(argv, env);
  }
  // While the parent held this end too, its reads would never see the end of the output.
  close(pipe_fds[1]);
  *output = pipe_fds[0];
  return pid;
}

std::optional<int> wait_for_exit(pid_t pid, double bound_seconds) {
  // The process's descriptor becomes readable when it ends: no polling.
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return std::nullopt;
  pollfd p{process, POLLIN, 0};
  const int ready = poll(&p, 1, static_cast<int>(bound_seconds * kMillisPerSecond));
  close(process);
  int status = 0;
  // At the bound the child is left unreaped, so the caller can still kill it and wait for it, as
  // ~Zabsim does.
  if (ready != 1 || waitpid(pid, &status, 0) != pid) return std::nullopt;
  return status;
}

// A process ended by SIGKILL (9) gives 137.
int shell_status(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

Outcome run_bounded(const RunOptions& o) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    become(o, out_pipe[1], err_pipe[1]);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Runs on this thread before any output is read, with the deadline already counting.
  if (o.started) o.started(pid);
  std::thread signaller;
  if (o.signal_after_seconds >= 0) {
    signaller = std::thread([pid, o] {
      std::this_thread::sleep_for(std::chrono::duration<double>(o.signal_after_seconds));
      kill(pid, o.signal_number);
    });
  }
  Outcome outcome;
  outcome.ended =
      collect(pid, out_pipe[0], err_pipe[0], o.deadline_seconds, start, &outcome.out, &outcome.err);
  // Joined before wait4: until the child is reaped its id cannot pass to another process, so a
  // late signal reaches no stranger. The run therefore lasts at least `signal_after_seconds`.
  if (signaller.joinable()) signaller.join();
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  outcome.wall_seconds = seconds_since(start);
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  outcome.cpu_seconds = cpu_seconds_of(usage);
  outcome.max_rss_kb = usage.ru_maxrss;
  return outcome;
}

ProcessSample sample_process(pid_t pid) {
  ProcessSample sample;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  // Fields 14 and 15 are the user and system time in clock ticks; the name
  // (field 2) holds no blanks here.
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    // At 100 ticks a second, 250 ticks add 2.5 seconds.
    if (i >= 14) sample.cpu_seconds += std::stod(field) / sysconf(_SC_CLK_TCK);
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // stol skips the blanks after the label and stops before the unit.
    if (line.rfind("VmRSS:", 0) == 0) sample.rss_kb = std::stol(line.substr(6));
  }
  return sample;
}

// Returns once the first line is complete or the output has ended. Reading byte by byte leaves
// whatever follows in the pipe.
Zabsim::Zabsim(std::vector<std::string> options) {
  options.insert(options.begin(), built("zabsim/zabsim"));
  pid_ = spawn(options, {}, "", "/dev/null", &output_);
  // Its first line is the pseudo-terminal it serves, once it does.
  char c = 0;
  while (output_ >= 0 && read(output_, &c, 1) == 1 && c != '\n') slave_path_ += c;
}

Zabsim::~Zabsim() {
  // After has_exited() has reaped the process its id may be in use again, so it must get no
  // signal.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGTERM);
    // zabsim ends at once on SIGTERM; the bound guards the test's end
    // against one that does not.
    if (!wait_for_exit(pid_, 30)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (output_ >= 0) close(output_);
}

bool Zabsim::has_exited() {
  // A successful waitpid reaps the process and a second one would fail, hence the remembered
  // answer.
  if (!exited_) exited_ = waitpid(pid_, nullptr, WNOHANG) == pid_;
  return exited_;
}

Running start_chronex(const std::string& folder, const std::vector<std::string>& env,
                      const std::string& input_file) {
  Running running;
  running.errors = input_file + ".errors";
  running.pid =
      spawn({built("client/chronex")}, env, folder, input_file, &running.output, running.errors);
  return running;
}

// Reads to the end of the output before reaping, since a child blocked on a full pipe would never
// end. `watch.output` runs between reads, while the id is still the child's; `watch.started` is
// left to run_chronex.
Finished finish_chronex(const Running& running, const Watch& watch) {
  Finished finished;
  char buffer[4096];
  for (ssize_t n; (n = read(running.output, buffer, sizeof buffer)) > 0;) {
    finished.output.append(buffer, n);
    if (watch.output) watch.output(running.pid, finished.output);
  }
  close(running.output);
  int status = 0;
  rusage usage{};
  wait4(running.pid, &status, 0, &usage);
  if (WIFEXITED(status)) finished.status = WEXITSTATUS(status);
  // Read after wait4, when chronex can write no more to it.
  finished.errors = read_file(running.errors);
  finished.cpu_seconds = cpu_seconds_of(usage);
  return finished;
}

Finished run_chronex(const std::string& folder, const std::vector<std::string>& env,
                     const std::string& input_file, const Watch& watch) {
  const Running running = start_chronex(folder, env, input_file);
  if (watch.started) watch.started(running.pid);
  return finish_chronex(running, watch);
}

}  // namespace chronex
