// The real programs of this build run by a test: started in a folder of the
// test's choosing with a chosen environment and standard input, their output
// collected, waited for with a bound (which guards against a hang, never
// measures speed), and what they cost read back (CPU time, memory).
#ifndef CHRONEX_TESTSUPPORT_PROCESSES_H_
#define CHRONEX_TESTSUPPORT_PROCESSES_H_

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/scratch_folder.h"

namespace chronex {

// A program of this build, by its path below the build folder.
std::string built(const std::string& program);

// Seconds on the steady clock since `start`.
double seconds_since(std::chrono::steady_clock::time_point start);

// The zone of the client's built-in settings: US Mountain time.
inline constexpr char kSettingsZone[] = "TZ=MST7MDT,M3.2.0,M11.1.0";

// The environment that keeps chronex off everything of this machine's: COM1
// on the given path and COM2 on a missing one in `folder`, the clocks and the
// printer port in files there, a lock folder of its own; and the zone of the
// built-in settings.
std::vector<std::string> chronex_environment(const ScratchFolder& folder, const std::string& com1);

// Starts `argv` with the given environment, folder and standard input file;
// its standard output goes into a pipe whose reading end is returned in
// `*output`, its standard error into the file `errors` when one is named.
[[nodiscard]] pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& folder, const std::string& input, int* output,
                          const std::string& errors = "");

// Waits for the child `pid` to end, at most `bound_seconds` (a guard against
// a hang): its wait status, or none when it was still running at the bound.
[[nodiscard]] std::optional<int> wait_for_exit(pid_t pid, double bound_seconds);

// A wait status as a shell shows it: the exit status, or 128 + N for a
// signal N that ended the process.
int shell_status(int wait_status);

// --- Runs under a deadline, with everything they left behind. ---

struct RunOptions {
  std::vector<std::string> argv;
  std::vector<std::string> env;
  std::string folder;
  std::string input = "/dev/null";  // standard input
  double deadline_seconds = 60;     // killed after this: a guard against a hang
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
Outcome run_bounded(const RunOptions& options);

// A process's CPU time so far and its resident memory now, from /proc.
struct ProcessSample {
  double cpu_seconds = 0;
  long rss_kb = 0;
};
ProcessSample sample_process(pid_t pid);

// --- zabsim and chronex, for whole calls. ---

// zabsim serving one pseudo-terminal, stopped when the test ends.
class Zabsim {
 public:
  explicit Zabsim(std::vector<std::string> options);
  ~Zabsim();
  Zabsim(const Zabsim&) = delete;
  Zabsim& operator=(const Zabsim&) = delete;

  const std::string& slave_path() const { return slave_path_; }
  // True once zabsim has ended by itself (it does when the line hangs up).
  bool has_exited();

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
Running start_chronex(const std::string& folder, const std::vector<std::string>& env,
                      const std::string& input_file);

// Collects chronex's output until it ends, then its status and CPU time.
Finished finish_chronex(const Running& running, const Watch& watch = {});

// Runs chronex to its end; its standard error passes through the file
// `input_file` + ".errors".
Finished run_chronex(const std::string& folder, const std::vector<std::string>& env,
                     const std::string& input_file, const Watch& watch = {});

}  // namespace chronex

#endif  // CHRONEX_TESTSUPPORT_PROCESSES_H_
