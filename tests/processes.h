// Running the real programs for the end-to-end tests: zabsim in the
// background on its pseudo-terminal, and chronex in a scratch folder with a
// chosen environment and standard input, its output and CPU time collected.
#ifndef CHRONEX_TESTS_PROCESSES_H_
#define CHRONEX_TESTS_PROCESSES_H_

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace chronex {

// A program of this build, by its path below the build folder.
inline std::string built(const std::string& program) {
  const char* dir = std::getenv("CHRONEX_BUILD_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/" + program;
}

// Starts `argv` with the given environment, folder and standard input file;
// its standard output goes into a pipe whose reading end is returned in
// `*output`, its standard error into the file `errors` when one is named.
inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& folder, const std::string& input, int* output,
                   const std::string& errors = "") {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    const int in = open(input.c_str(), O_RDONLY);
    if (in >= 0) dup2(in, STDIN_FILENO);
    const int err = errors.empty() ? -1 : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) dup2(err, STDERR_FILENO);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  *output = pipe_fds[0];
  return pid;
}

// zabsim serving one pseudo-terminal, stopped when the test ends.
class Zabsim {
 public:
  explicit Zabsim(std::vector<std::string> options) {
    options.insert(options.begin(), built("sim/zabsim"));
    pid_ = spawn(options, {}, "", "/dev/null", &output_);
    char c = 0;
    while (read(output_, &c, 1) == 1 && c != '\n') slave_path_ += c;
  }
  ~Zabsim() {
    if (pid_ > 0 && !exited_) kill(pid_, SIGTERM);
    if (pid_ > 0 && !exited_) waitpid(pid_, nullptr, 0);
    close(output_);
  }
  Zabsim(const Zabsim&) = delete;
  Zabsim& operator=(const Zabsim&) = delete;

  const std::string& slave_path() const { return slave_path_; }
  // True once zabsim has ended by itself (it does when the line hangs up).
  bool has_exited() {
    if (!exited_) exited_ = waitpid(pid_, nullptr, WNOHANG) == pid_;
    return exited_;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  bool exited_ = false;
  std::string slave_path_;
};

struct Finished {
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string output;
  std::string errors;      // standard error
  double cpu_seconds = 0;  // user and system time
};

// What a test does to chronex while it runs: `started` once it runs, and
// `output` after each piece of its standard output, with all of it so far.
struct Watch {
  std::function<void(pid_t)> started;
  std::function<void(pid_t, const std::string&)> output;
};

// chronex started and not yet waited for.
struct Running {
  pid_t pid = -1;
  int output = -1;     // its standard output
  std::string errors;  // the file that takes its standard error
};

// Starts chronex; its standard error goes to the file `input_file` +
// ".errors".
inline Running start_chronex(const std::string& folder, const std::vector<std::string>& env,
                             const std::string& input_file) {
  Running running;
  running.errors = input_file + ".errors";
  running.pid =
      spawn({built("client/chronex")}, env, folder, input_file, &running.output, running.errors);
  return running;
}

// Collects chronex's output until it ends, then its status and CPU time.
inline Finished finish_chronex(const Running& running, const Watch& watch = {}) {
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
  if (FILE* file = std::fopen(running.errors.c_str(), "r")) {
    for (int c; (c = std::fgetc(file)) != EOF;) finished.errors += static_cast<char>(c);
    std::fclose(file);
  }
  finished.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                         usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  return finished;
}

// Runs chronex to its end; its standard error passes through the file
// `input_file` + ".errors".
inline Finished run_chronex(const std::string& folder, const std::vector<std::string>& env,
                            const std::string& input_file, const Watch& watch = {}) {
  const Running running = start_chronex(folder, env, input_file);
  if (watch.started) watch.started(running.pid);
  return finish_chronex(running, watch);
}

}  // namespace chronex

#endif  // CHRONEX_TESTS_PROCESSES_H_
