// The fault matrix: whole runs of the real chronex and chroncfg against
// whatever a line, a file or a user can send. Each row is one run over a
// pseudo-terminal whose other end is a small peer (tests/fault_runs.h), and
// states what must hold: the run ends within its deadline, without spinning
// (CPU time far below the wall time), with the right message and status, and
// with nothing written half.
//
// Most rows dial by hand, so that a call needs no modem set-up and takes a
// few seconds: the peer sends the service's lines as fast as chronex takes
// them (those whose time code is used a second apart), and chronex waits its
// five seconds before it hangs up.
//
// Safety: chronex always gets the peer's pseudo-terminal or a missing path
// for both ports, a clock file and a printer-port file in the scratch folder.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/shm_refclock.h"
#include "tests/fault_runs.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

namespace fs = std::filesystem;

// Settings: dialing by hand or through the modem, with or without pulses;
// all set the clocks and log the difference.
const char kManual[] = "Manual Dialing\r\n1ehnsa\r\nm\r\n1\r\n1";
const char kManualPulses[] = "Manual Dialing\r\n1ehysa\r\nm\r\n1\r\n1";
const char kModem[] = "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1";
const char kModemPulses[] = "T9,5550142\r\n1ehysa\r\nm\r\n1\r\n1";

const char kNulInDialText[] =
    "T9,555\0"
    "0142\r\n1ehnsn\r\nm\r\n1\r\n1";

const char kSet[] = "\n Computer clock set.\n CMOS clock set.";
const char kNotSet[] = "\n Computer clock could not be set.\n CMOS clock could not be set.";
const char kNoResponse1[] = "\n No response from modem. -1\n";
const char kAbnormal[] = "Abnormal program termination\r\n";
// Standard error of reasons only, whatever they are.
const char kAnyReasons[] = "{reasons}";

// A whole call dialled by hand: the display phase, the log, setting and
// comparison lines; then the line stays quiet while chronex hangs up. The
// display phase goes as fast as chronex takes it; its last line and the
// three after it come a second apart, as chronex uses a time code only from
// a line that came a second after the one before.
void full_call(LinePeer& peer) {
  peer.send_time_codes(11);
  peer.send_time_codes(4, 20, true);
}

// A whole call through the modem.
void modem_call(LinePeer& peer) {
  peer.play_modem("CONNECT");
  full_call(peer);
}

// The modem answers NO CARRIER: the run ends right after the dial.
void no_carrier(LinePeer& peer) { peer.play_modem("NO CARRIER"); }

void silent(LinePeer&) {}

std::string random_bytes(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// What a clock file must look like whenever anyone reads it: both lines,
// whole, each a number, in CR LF.
bool well_formed_clock_file(const std::string& text) {
  double dos = 0, cmos = 0;
  int end = 0;
  return std::sscanf(text.c_str(), "dos %lf\r\ncmos %lf\r\n%n", &dos, &cmos, &end) == 2 &&
         static_cast<size_t>(end) == text.size();
}

struct Row;

// One run's world: its scratch folder and the paths chronex is given.
struct World {
  ScratchFolder folder;
  std::string dir = folder.file("");
  std::string clock = folder.file("clock");
  std::string lpt = folder.file("lpt");
  std::string lock_holder;  // when set, the line's lock file is written with it
  // When set, lays something else at the line's lock file's name.
  std::function<void(const std::string& lock_path)> lock_fault;
  std::vector<std::string> env;  // more environment, laid out with the fault
  std::string line_device;       // the peer's side of the line, as chronex gets it
  std::string line_received;     // what chronex sent down the line, once it ended
  std::string path(const std::string& name) const { return folder.file(name); }
  // chronex's environment, with the clock and printer-port files where the
  // fault may have moved them.
  std::vector<std::string> environment() const {
    std::vector<std::string> env = chronex_environment(folder, line_device);
    for (std::string& variable : env) {
      if (variable.rfind("CHRONEX_CLOCK=", 0) == 0) variable = "CHRONEX_CLOCK=" + clock;
      if (variable.rfind("CHRONEX_LPT=", 0) == 0) variable = "CHRONEX_LPT=" + lpt;
    }
    return env;
  }
  // The line's lock file: its device's path below /dev with "/" as "_".
  std::string lock_path() const {
    std::string device = line_device.substr(5);
    std::replace(device.begin(), device.end(), '/', '_');
    return path("LCK.." + device);
  }
};

struct Row {
  const char* name;
  const char* config;                   // chronex.cfg; nullptr: none written
  std::function<void(World&)> prepare;  // the fault, laid out before the run
  std::function<void(LinePeer&)> peer;
  std::string input;  // standard input
  RunOptions options;
  int status;
  double max_seconds;            // the run must end within this
  std::vector<std::string> out;  // parts of standard output, in any order
  // Standard error but its last line (the summary), exactly; "{clock}" and
  // "{lpt}" stand for the clock file and the printer-port file.
  std::string err;
  std::function<void(World&, const Outcome&)> check;
  double max_cpu_seconds = 0.5;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class ChronexRow : public testing::TestWithParam<Row> {};

TEST_P(ChronexRow, EndsInTimeWithoutSpinningAndSaysWhy) {
  const Row& row = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime checks a virtual call it has not met before by
  // testing the object's memory through a pipe of its own; out of
  // descriptors it cannot, and it reports a fault that is none and ends the
  // run (whether it meets such a call depends on where the program was
  // loaded). The normal build runs these rows.
  if (row.options.open_files_limit >= 0) {
    GTEST_SKIP() << "too few descriptors for the sanitizers' own checks";
  }
#endif
  World world;
  if (row.config != nullptr) write_file(world.path("chronex.cfg"), row.config);
  if (row.prepare) row.prepare(world);
  LinePeer peer(row.peer);
  world.line_device = peer.slave_path();
  if (!world.lock_holder.empty()) write_file(world.lock_path(), world.lock_holder);
  if (world.lock_fault) world.lock_fault(world.lock_path());
  write_file(world.path("stdin"), row.input);
  RunOptions options = row.options;
  options.argv = {built("client/chronex")};
  options.env = world.environment();
  // The row's own variables first: getenv finds them before the defaults.
  options.env.insert(options.env.begin(), row.options.env.begin(), row.options.env.end());
  options.env.insert(options.env.begin(), world.env.begin(), world.env.end());
  options.folder = world.dir;
  options.input = world.path("stdin");
  options.deadline_seconds = row.max_seconds + 10;
  options.started = [&peer, started = row.options.started](pid_t pid) {
    peer.set_client(pid);
    if (started) started(pid);
  };
  const Outcome run = run_bounded(options);
  world.line_received = peer.everything_received();

  ASSERT_TRUE(run.ended) << "still running after " << options.deadline_seconds << " s\n" << run.out;
  EXPECT_LE(run.wall_seconds, row.max_seconds) << run.out;
  EXPECT_LE(run.cpu_seconds, row.max_cpu_seconds);
  EXPECT_EQ(run.status, row.status) << run.out << run.err;
  for (const std::string& part : row.out) EXPECT_TRUE(contains(run.out, part)) << part << run.out;
  // Every run ends with its summary; the reasons come before it. Started
  // without standard error, it says nothing anywhere.
  const size_t last =
      run.err.size() < 2 ? std::string::npos : run.err.rfind('\n', run.err.size() - 2);
  const std::string reasons = run.err.substr(0, last == std::string::npos ? 0 : last + 1);
  const std::string summary = run.err.substr(reasons.size());
  const bool no_stderr = std::count(options.closed.begin(), options.closed.end(), 2) > 0;
  EXPECT_TRUE(no_stderr ? run.err.empty()
                        : summary.rfind("chronex: call ", 0) == 0 ||
                              summary.rfind("chronex: no call: ", 0) == 0 ||
                              summary.rfind("chronex: no connection: ", 0) == 0)
      << run.err;
  if (row.err == kAnyReasons) {
    std::istringstream lines(reasons);
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("chronex: ", 0), 0u);
  }
  std::string err = row.err == kAnyReasons ? reasons : row.err;
  for (const auto& [name, path] :
       {std::pair<std::string, std::string>{"{clock}", world.clock}, {"{lpt}", world.lpt}}) {
    for (size_t at; (at = err.find(name)) != std::string::npos;) err.replace(at, name.size(), path);
  }
  EXPECT_EQ(reasons, err);
  if (row.check) row.check(world, run);
  // Nothing is left half written beside the clock file.
  const fs::path clock(world.clock);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(clock.parent_path(), error)) {
    EXPECT_NE(entry.path().filename().string().rfind(clock.filename().string() + ".new.", 0), 0u)
        << entry.path();
  }
}

// Everything the line shows reaches the screen as printable characters, CR,
// LF and TAB only.
void console_safe(World&, const Outcome& run) {
  for (const char ch : run.out) {
    const unsigned char c = static_cast<unsigned char>(ch);
    ASSERT_TRUE(c == '\r' || c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F))
        << "byte " << int{c} << " on the console";
  }
}

void clock_file_well_formed(World& world, const Outcome&) {
  EXPECT_TRUE(well_formed_clock_file(read_file(world.clock))) << read_file(world.clock);
}

// No lock file of the line is left in the lock folder, nor one half made.
bool no_lock_left(const World& world) {
  for (const auto& entry : fs::directory_iterator(world.dir)) {
    const std::string name = entry.path().filename();
    if (name.rfind("LCK..", 0) == 0 || name.rfind("LTMP.", 0) == 0) return false;
  }
  return true;
}

// The call ended as a call must, through the modem: the escape and ATH
// reached it, and the lock is gone.
void hung_up_and_unlocked(World& world, const Outcome&) {
  EXPECT_TRUE(contains(world.line_received, "+++")) << world.line_received;
  EXPECT_TRUE(contains(world.line_received, "ATH")) << world.line_received;
  EXPECT_TRUE(no_lock_left(world));
}

// The printer port is left low: every pulse's 01 has its 00.
void printer_port_low(World& world) {
  const std::string lpt = read_file(world.lpt);
  ASSERT_GE(lpt.size(), 4u);
  EXPECT_EQ(lpt.substr(lpt.size() - 4), "00\r\n") << lpt;
}

// A signal in the pulse phase; `ignored` were ignored from the start.
Row signal_in_pulse_phase(const char* name, int signal_number, std::vector<int> ignored,
                          int status) {
  RunOptions o;
  o.signal_after_seconds = 8;
  o.signal_number = signal_number;
  o.ignored_signals = std::move(ignored);
  return Row{name,
             kManualPulses,
             nullptr,
             [](LinePeer& p) {
               full_call(p);
               for (int i = 0; i < 40 && !p.stopping(); ++i) p.send_time_codes(1, 24 + i, true);
             },
             "y\n",
             o,
             status,
             status == 0 ? 80.0 : 30.0,
             {"\n Ready for manual dialing."},
             "",
             [](World& w, const Outcome&) {
               printer_port_low(w);
               EXPECT_TRUE(no_lock_left(w));
             }};
}

// Something that is no regular lock file at the line's lock file's name:
// refused with what it is, left where it is, and nothing sent.
Row lock_file_not_ours(const char* name, std::function<void(const std::string&)> lay,
                       const std::string& what) {
  return Row{name,
             kModem,
             [lay](World& w) { w.lock_fault = lay; },
             silent,
             "",
             {},
             6,
             5,
             {},
             kAnyReasons,
             [what](World& w, const Outcome& run) {
               EXPECT_TRUE(contains(run.err, "is " + what +
                                                 ", not a regular file, and is left alone; "
                                                 "nothing sent"))
                   << run.err;
               EXPECT_EQ(w.line_received, "");
               EXPECT_NE(fs::symlink_status(w.lock_path()).type(), fs::file_type::not_found);
             }};
}

RunOptions as_nobody() {
  RunOptions options;
  options.as_nobody = true;
  return options;
}

// The scratch folder open to the user nobody.
void open_folder(World& world) { fs::permissions(world.dir, fs::perms::all); }

std::string refused(const char* what, const char* kind) {
  return std::string("chronex: ") + what + ": " + kind + ", not a regular file\n";
}

INSTANTIATE_TEST_SUITE_P(Line, ChronexRow,
                         testing::Values(
                             // Mid-call the peer closes its side: every later read sits out its
                             // wait periods on the dead line, and the call ends.
                             Row{"PeerVanishesMidCall",
                                 kManualPulses,
                                 nullptr,
                                 [](LinePeer& p) {
                                   p.send_time_codes(5);
                                   p.close_master();
                                 },
                                 "y\n",
                                 {},
                                 4,
                                 30,
                                 {"\n Ready for manual dialing."},
                                 "",
                                 [](World& w, const Outcome& run) {
                                   EXPECT_FALSE(contains(run.out, "clock set")) << run.out;
                                   EXPECT_FALSE(fs::exists(w.clock));
                                 }},
                             // The line reports EIO while the modem is being set up.
                             Row{"PeerGoneDuringModemSetUp",
                                 kModem,
                                 nullptr,
                                 [](LinePeer& p) {
                                   p.read_byte(10);
                                   p.close_master();
                                 },
                                 "",
                                 {},
                                 3,
                                 8,
                                 {kNoResponse1},
                                 kAbnormal,
                                 nullptr},
                             Row{"ModemNeverAnswers",
                                 kModem,
                                 nullptr,
                                 silent,
                                 "",
                                 {},
                                 3,
                                 8,
                                 {kNoResponse1},
                                 kAbnormal,
                                 nullptr},
                             // A megabyte of random bytes, then silence: whatever it held, the
                             // console shows only printable characters and the call ends.
                             Row{"MegabyteOfRandomBytes",
                                 kManualPulses,
                                 nullptr,
                                 [](LinePeer& p) {
                                   p.read_byte(0.5);
                                   p.write_all(random_bytes(1 << 20, 12));
                                 },
                                 "y\n",
                                 {},
                                 4,
                                 40,
                                 {"\n Ready for manual dialing."},
                                 kAnyReasons,
                                 console_safe,
                                 2.0}),
                         [](const testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

// A second instance on the same line, and a stop signal mid-call.
INSTANTIATE_TEST_SUITE_P(
    Process, ChronexRow,
    testing::Values(
        // Another live process (this test) holds the line's lock file.
        Row{"LineLockedByAnotherProcess",
            kModem,
            [](World& w) {
              char pid[16];
              std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
              w.lock_holder = pid;
            },
            silent,
            "",
            {},
            6,
            5,
            {},
            kAnyReasons,
            [](World&, const Outcome& run) {
              const std::string holder = " is in use by process " + std::to_string(getpid());
              EXPECT_TRUE(contains(run.err, holder)) << run.err;
              EXPECT_TRUE(contains(run.err, "nothing sent")) << run.err;
            }},
        // The lock folder is open to everyone: what stands at the lock file's
        // name may be a FIFO (which blocked the open) or a link to a terminal
        // (which became the controlling one). Either is left alone, and
        // nothing is sent.
        lock_file_not_ours(
            "LockFileIsAFifo", [](const std::string& path) { mkfifo(path.c_str(), 0644); },
            "a FIFO"),
        lock_file_not_ours(
            "LockFileIsALinkToATerminal",
            [](const std::string& path) { fs::create_symlink("/dev/tty", path); },
            "a symbolic link"),
        // SIGTERM in the pulse phase: the call is hung up and ends with 128 + 15;
        // SIGQUIT, which would leave the line off hook and locked, ends it the same.
        signal_in_pulse_phase("StopSignalMidCall", SIGTERM, {}, 128 + SIGTERM),
        signal_in_pulse_phase("QuitSignalMidCall", SIGQUIT, {}, 128 + SIGQUIT),
        // Started under nohup, or in the background: the ignored signal does
        // not end the call.
        signal_in_pulse_phase("HangUpSignalIgnoredAtStart", SIGHUP, {SIGHUP}, 0),
        signal_in_pulse_phase("InterruptIgnoredAtStart", SIGINT, {SIGINT}, 0),
        // Started with standard input, output and error closed: whatever chronex
        // opens next (the line, the printer-port file) must not get the console
        // text.
        Row{"StandardStreamsClosed",
            kModemPulses,
            nullptr,
            modem_call,
            "",
            [] {
              RunOptions o;
              o.closed = {0, 1, 2};
              return o;
            }(),
            0,
            60,
            {},
            "",
            [](World& w, const Outcome& run) {
              for (const char* console : {"Version of", "modem answer", "clock set", "ZAB"}) {
                EXPECT_FALSE(contains(w.line_received, console)) << w.line_received;
              }
              hung_up_and_unlocked(w, run);
              std::istringstream lines(read_file(w.lpt));
              for (std::string line; std::getline(lines, line);) {
                long seconds = 0, micros = 0;
                unsigned value = 0;
                char end = 0;
                EXPECT_EQ(
                    std::sscanf(line.c_str(), "%ld.%6ld %2x%c", &seconds, &micros, &value, &end), 4)
                    << line;
              }
              clock_file_well_formed(w, run);
            }},
        // A file-size limit below chronex.dif's size: the log line fails as on
        // a full disk, and the call still ends with a normal hang-up.
        Row{"FileSizeLimitBelowTheLog",
            kModem,
            [](World& w) { write_file(w.path("chronex.dif"), std::string(2000, 'x')); },
            modem_call,
            "",
            [] {
              RunOptions o;
              o.file_size_limit = 1024;
              return o;
            }(),
            2,
            60,
            {kSet, "\n Cannot write time difference to chronex.dif"},
            // The log's earlier line is history that chronex.state, new
            // here, does not hold.
            "chronex: cannot write to chronex.dif: File too large\n"
            "chronex: no chronex.state here yet: it is started, without the calls chronex.dif "
            "holds from before\n",
            [](World& w, const Outcome& run) {
              EXPECT_EQ(read_file(w.path("chronex.dif")), std::string(2000, 'x'));
              hung_up_and_unlocked(w, run);
            }}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// chronex stopped (SIGSTOP) for ten seconds while it waits for the log line
// or the setting line, the service sending on: the line it then reads has
// waited in the kernel and names a second long past. It used to be logged
// nine seconds off, or to set the clocks nine seconds slow.
INSTANTIATE_TEST_SUITE_P(
    Stall, ChronexRow,
    testing::Values(
        Row{"StoppedWhileWaitingForTheLogLine",
            kManual,
            nullptr,
            [](LinePeer& p) {
              p.send_time_codes(11);
              p.send_time_codes(1, 20, true);
              p.send_while_client_stopped(10, 21);
            },
            "y\n",
            {},
            4,
            40,
            {"\n No time code in line; clocks not set."},
            "chronex: nothing written to chronex.dif: time code 26-12-15 17:03:21 was not read as "
            "it arrived: more had come behind its on-time character\n"
            "chronex: clocks not set: no time code in the line\n",
            [](World& w, const Outcome&) {
              EXPECT_EQ(read_file(w.path("chronex.dif")), "");
              EXPECT_FALSE(fs::exists(w.clock));
            }},
        Row{"StoppedWhileWaitingForTheSettingLine",
            kManual,
            nullptr,
            [](LinePeer& p) {
              p.send_time_codes(11);
              p.send_time_codes(2, 20, true);
              p.send_while_client_stopped(10, 22);
            },
            "y\n",
            {},
            4,
            40,
            {"\n No time code in line; clocks not set.",
             "\n No time code in line; clocks not compared."},
            "chronex: clocks not set: time code 26-12-15 17:03:22 was not read as it arrived: "
            "more had come behind its on-time character\n"
            "chronex: clocks not compared: no time code in the line\n",
            [](World& w, const Outcome& run) {
              EXPECT_FALSE(contains(run.out, "clock set.")) << run.out;
              EXPECT_EQ(read_file(w.path("chronex.dif")).rfind("26-12-15 10:03:21 ", 0), 0u);
              EXPECT_FALSE(fs::exists(w.clock));
            }}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Files, ChronexRow,
    testing::Values(
        // chronex.cfg that is no regular file: refused at once (a FIFO must
        // not block), the defaults used.
        Row{"ConfigIsAFifo",
            nullptr,
            [](World& w) { mkfifo(w.path("chronex.cfg").c_str(), 0644); },
            no_carrier,
            "",
            {},
            8,  // no connection
            10,
            {"\n can't open file chronex.cfg, use default configuration.",
             "\n modem answer= NO CAR"},
            refused("cannot read chronex.cfg", "a FIFO"),
            nullptr},
        Row{"ConfigIsAFolder",
            nullptr,
            [](World& w) { fs::create_directory(w.path("chronex.cfg")); },
            no_carrier,
            "",
            {},
            8,  // no connection
            10,
            {"\n can't open file chronex.cfg, use default configuration."},
            refused("cannot read chronex.cfg", "a folder"),
            nullptr},
        Row{"ConfigUnreadable",
            kModem,
            [](World& w) {
              open_folder(w);
              fs::permissions(w.path("chronex.cfg"), fs::perms::none);
            },
            no_carrier,
            "",
            as_nobody(),
            8,  // no connection
            10,
            {"\n can't open file chronex.cfg, use default configuration."},
            "chronex: cannot read chronex.cfg: Permission denied\n",
            nullptr},
        // 16 MB: the flags at its end are read through in bounded time.
        Row{"ConfigHuge",
            nullptr,
            [](World& w) {
              write_file(w.path("chronex.cfg"), kModem + std::string(16 << 20, '0'));
            },
            no_carrier,
            "",
            {},
            8,  // no connection
            15,
            {"\n modem answer= NO CAR"},
            "",
            nullptr,
            3.0},
        // A zero byte in the dial text cuts the dial command before its CR:
        // the modem never dials, and chronex says so.
        Row{"ConfigWithNulInDialText",
            nullptr,
            [](World& w) {
              write_file(w.path("chronex.cfg"),
                         std::string(kNulInDialText, sizeof kNulInDialText - 1));
            },
            no_carrier,
            "",
            {},
            3,
            10,
            {"\n No response from modem. -4\n"},
            kAbnormal,
            nullptr},
        Row{"LogIsAFolder",
            kModem,
            [](World& w) { fs::create_directory(w.path("chronex.dif")); },
            no_carrier,
            "",
            {},
            8,  // no connection
            10,
            {"\n Cannot open file for writing time difference"},
            "chronex: cannot open chronex.dif: Is a directory\n",
            nullptr},
        Row{"LogIsAFifo",
            kModem,
            [](World& w) { mkfifo(w.path("chronex.dif").c_str(), 0644); },
            no_carrier,
            "",
            {},
            8,  // no connection
            10,
            {"\n Cannot open file for writing time difference"},
            refused("cannot open chronex.dif", "a FIFO"),
            nullptr},
        // A full disk: no file may grow. The log line is lost and said to
        // be; the log keeps what it held, whole.
        Row{"LogOnAFullDisk",
            kManual,
            [](World& w) { write_file(w.path("chronex.dif"), "earlier line\r\n"); },
            full_call,
            "y\n",
            [] {
              RunOptions o;
              o.file_size_limit = 14;
              return o;
            }(),
            2,
            15,
            {kNotSet, "\n Cannot write time difference to chronex.dif"},
            "chronex: cannot write to chronex.dif: File too large\n"
            "chronex: cannot write the clock file {clock}: File too large\n"
            "chronex: no chronex.state here yet: it is started, without the calls chronex.dif "
            "holds from before\n"
            "chronex: cannot write chronex.state: File too large; the call is not recorded "
            "there\n",
            [](World& w, const Outcome&) {
              EXPECT_EQ(read_file(w.path("chronex.dif")), "earlier line\r\n");
              EXPECT_FALSE(fs::exists(w.clock));
            }},
        // Offsets no clock can hold read as unreadable (0); they used to
        // overflow the microseconds.
        Row{"ClockFileWithHugeValues",
            kManual,
            [](World& w) { write_file(w.clock, "dos 9.2233e12\r\ncmos 1e300\r\n"); },
            full_call,
            "y\n",
            {},
            0,
            15,
            {kSet},
            "",
            clock_file_well_formed},
        Row{"ClockFileWithGarbageNanInfAndNoLineEnd",
            kManual,
            [](World& w) { write_file(w.clock, "\x01junk\r\ndos nan\r\ncmos inf\r\ncmos -3"); },
            full_call,
            "y\n",
            {},
            0,
            15,
            {kSet},
            "",
            clock_file_well_formed},
        Row{"ClockFileInAMissingFolder",
            kManual,
            [](World& w) { w.clock = w.path("missing/clock"); },
            full_call,
            "y\n",
            {},
            5,
            15,
            {kNotSet},
            "chronex: cannot write the clock file {clock} (through a new file {clock}.new.*): No "
            "such file or directory\n",
            [](World& w, const Outcome&) { EXPECT_FALSE(fs::exists(w.path("missing"))); }},
        // A FIFO would block every read of the clocks while on line.
        Row{"ClockFileIsAFifo",
            kManual,
            [](World& w) { mkfifo(w.clock.c_str(), 0644); },
            full_call,
            "y\n",
            {},
            5,
            15,
            {kNotSet},
            "chronex: clock file {clock} is a FIFO, not a regular file: neither clock can be "
            "read or set\n"
            "chronex: nothing written to chronex.dif: the computer clock could not be read\n"
            "chronex: computer clock not compared: it could not be read\n",
            [](World& w, const Outcome&) { EXPECT_TRUE(fs::is_fifo(w.clock)); }},
        // A clock file chronex may not read: neither clock was read, so
        // nothing is logged or compared as if it had been (it was logged
        // as "0.00s 0.00s" and reported as agreeing, with status 0), and
        // the file, whose offsets nobody knows, is not rewritten.
        Row{"ClockFileUnreadable",
            kManual,
            [](World& w) {
              open_folder(w);
              write_file(w.clock, "dos -267.3\r\ncmos 41\r\n");
              fs::permissions(w.clock, fs::perms::none);
            },
            full_call,
            "y\n",
            as_nobody(),
            5,
            15,
            {kNotSet, "\n CMOS clock could not be read."},
            "chronex: cannot read the clock file {clock}: Permission denied\n"
            "chronex: nothing written to chronex.dif: the computer clock could not be read\n"
            "chronex: computer clock not compared: it could not be read\n",
            [](World& w, const Outcome& run) {
              EXPECT_FALSE(contains(run.out, "Computer time=")) << run.out;
              EXPECT_FALSE(contains(run.out, "agree")) << run.out;
              EXPECT_EQ(read_file(w.path("chronex.dif")), "");
              EXPECT_EQ(read_file(w.clock), "dos -267.3\r\ncmos 41\r\n");
            }},
        // Too few descriptors to read the line's lock file back: the call
        // is not made, and the reason is that, not another process (it was
        // said to be one that had taken the lock over).
        Row{"TooFewDescriptorsToConfirmTheLock",
            kManual,
            [](World& w) { write_file(w.clock, "dos -267.3\r\ncmos 41\r\n"); },
            full_call,
            "y\n",
            [] {
              RunOptions o;
              o.open_files_limit = 5;
              return o;
            }(),
            6,
            15,
            {},
            "",
            [](World& w, const Outcome& run) {
              EXPECT_TRUE(
                  contains(run.err, "cannot be read back: unreadable (Too many open files)"))
                  << run.err;
              EXPECT_EQ(read_file(w.clock), "dos -267.3\r\ncmos 41\r\n");
            }},
        // Setting writes through the link to its file; the link stays.
        Row{"ClockFileIsASymbolicLink",
            kManual,
            [](World& w) {
              fs::create_directory(w.path("real"));
              write_file(w.path("real/clock"), "dos -267.3\r\ncmos 41\r\n");
              fs::create_symlink("real/clock", w.clock);
            },
            full_call,
            "y\n",
            {},
            0,
            15,
            {kSet},
            "",
            [](World& w, const Outcome&) {
              EXPECT_TRUE(fs::is_symlink(w.clock));
              EXPECT_TRUE(well_formed_clock_file(read_file(w.path("real/clock"))));
              EXPECT_NE(read_file(w.path("real/clock")), "dos -267.3\r\ncmos 41\r\n");
            }},
        // The clock file's folder is open to others: a link laid at the name
        // a new clock file once had is not followed.
        Row{"LinkLaidBesideTheClockFile",
            kManual,
            [](World& w) {
              write_file(w.clock, "dos -267.3\r\ncmos 41\r\n");
              write_file(w.path("victim"), "not a clock");
              fs::create_symlink(w.path("victim"), w.clock + ".new");
            },
            full_call,
            "y\n",
            {},
            0,
            15,
            {kSet},
            "",
            [](World& w, const Outcome& run) {
              EXPECT_EQ(read_file(w.path("victim")), "not a clock");
              EXPECT_FALSE(fs::is_symlink(w.clock));
              clock_file_well_formed(w, run);
              EXPECT_NE(read_file(w.clock), "dos -267.3\r\ncmos 41\r\n");
            }},
        // The adjtime file, which the clock file's CMOS clock follows, is a
        // FIFO: it is not waited on, and means UTC.
        Row{"AdjtimeIsAFifo",
            kManual,
            [](World& w) {
              mkfifo(w.path("adjtime").c_str(), 0644);
              w.env = {"CHRONEX_ADJTIME=" + w.path("adjtime")};
            },
            full_call,
            "y\n",
            {},
            0,
            15,
            {kSet},
            kAnyReasons,
            [](World& w, const Outcome& run) {
              EXPECT_TRUE(contains(run.err, "chronex: adjtime file " + w.path("adjtime") +
                                                " is a FIFO, not a regular file: the RTC is "
                                                "taken to keep UTC\n"))
                  << run.err;
              clock_file_well_formed(w, run);
            }},
        Row{"PrinterPortFileUnwritable",
            kManualPulses,
            [](World& w) { w.lpt = w.path("missing/lpt"); },
            silent,
            "n\n",
            {},
            8,  // not connected by hand
            5,
            {"\n printer-port does not respond to pulse.\n pulsing selection disabled."},
            "chronex: cannot open the printer-port file {lpt}: No such file or directory\n",
            nullptr}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A free shared-memory unit, given to the time daemon's segment by another
// user and open to all; removed again at the end of the row.
int lay_foreign_segment() {
  int unit = 200;
  while (unit > 0 && shmget(kShmKeyBase + unit, 0, 0) >= 0) --unit;
  const int id = shmget(kShmKeyBase + unit, sizeof(ShmTime), IPC_CREAT | IPC_EXCL | 0666);
  shmid_ds status{};
  shmctl(id, IPC_STAT, &status);
  status.shm_perm.uid = 65534;
  shmctl(id, IPC_SET, &status);
  return unit;
}

INSTANTIATE_TEST_SUITE_P(
    Environment, ChronexRow,
    testing::Values(
        // A socket path that no socket address holds: refused before anything
        // is opened or sent, not at the first sample in the middle of a call.
        Row{"SocketPathTooLong",
            kModem,
            nullptr,
            silent,
            "",
            [] {
              RunOptions o;
              o.env = {"CHRONEX_REFCLOCK=sock:/" + std::string(107, 's')};
              return o;
            }(),
            7,
            5,
            {},
            "",
            [](World& w, const Outcome& run) {
              EXPECT_TRUE(contains(run.err, "CHRONEX_REFCLOCK=\"sock:/" + std::string(107, 's') +
                                                "\" cannot be used: the socket path is 108 "
                                                "bytes long; a socket's address holds at most "
                                                "107"))
                  << run.err;
              EXPECT_EQ(w.line_received, "");
            }},
        // The segment is another user's, open to all: the samples go there,
        // and standard error says that anyone could feed the daemon.
        Row{"SharedMemoryOpenToOthers",
            "Manual Dialing\r\n1ehydn\r\nm\r\n1\r\n1",
            [](World& w) {
              const int unit = lay_foreign_segment();
              w.env = {"CHRONEX_REFCLOCK=shm:" + std::to_string(unit)};
            },
            full_call,
            "y\n",
            {},
            0,
            30,
            {"\n Ready for manual dialing."},
            kAnyReasons,
            [](World& w, const Outcome& run) {
              const int unit = std::stoi(w.env[0].substr(w.env[0].find(':') + 1));
              const int id = shmget(kShmKeyBase + unit, 0, 0);
              EXPECT_TRUE(contains(run.err, "chronex: shm:" + std::to_string(unit) +
                                                ": the segment belongs to user 65534 and has "
                                                "mode 0666: others than chronex can feed the "
                                                "time daemon through it\n"))
                  << run.err;
              auto* record = static_cast<ShmTime*>(shmat(id, nullptr, SHM_RDONLY));
              ASSERT_NE(record, reinterpret_cast<ShmTime*>(-1));
              EXPECT_GT(record->count, 0);
              shmdt(record);
              shmctl(id, IPC_RMID, nullptr);
            }}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// --- chroncfg: the dialogue against odd input and an odd folder. ---

struct CfgRow {
  const char* name;
  std::function<void(World&)> prepare;
  std::string input;
  bool as_nobody;
  int status;
  std::string out_end;  // how standard output ends
  std::function<void(World&)> check;
  std::vector<int> closed = {};  // descriptors it starts without
};

void PrintTo(const CfgRow& row, std::ostream* os) { *os << row.name; }

class ChroncfgRow : public testing::TestWithParam<CfgRow> {};

TEST_P(ChroncfgRow, EndsAtOnceAndLosesNothing) {
  const CfgRow& row = GetParam();
  World world;
  // Standard input is opened before the run drops root.
  const std::string input = world.path("stdin");
  write_file(input, row.input);
  if (row.prepare) row.prepare(world);
  RunOptions options;
  options.argv = {built("cfggen/chroncfg")};
  options.folder = world.dir;
  options.input = input;
  options.as_nobody = row.as_nobody;
  options.closed = row.closed;
  options.deadline_seconds = 10;
  const Outcome run = run_bounded(options);

  ASSERT_TRUE(run.ended);
  EXPECT_LE(run.cpu_seconds, 1.0);
  EXPECT_EQ(run.status, row.status) << run.out;
  ASSERT_GE(run.out.size(), row.out_end.size()) << run.out;
  EXPECT_EQ(run.out.substr(run.out.size() - row.out_end.size()), row.out_end);
  if (row.check) row.check(world);
}

const char kOldConfig[] = "T9, 555 0142\r\n1ehnsa\r\nm\r\n1\r\n1";

void keeps_old_config(World& w) { EXPECT_EQ(read_file(w.path("chronex.cfg")), kOldConfig); }

// A chronex.cfg that chroncfg left behind is empty or whole, never a part.
void no_partial_config(World& w) {
  const std::string text =
      fs::exists(w.path("chronex.cfg")) ? read_file(w.path("chronex.cfg")) : "";
  EXPECT_TRUE(text.empty() || std::count(text.begin(), text.end(), '\n') == 4) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Chroncfg, ChroncfgRow,
    testing::Values(CfgRow{"InputFromDevNull", nullptr, "", false, 1,
                           " End of input; no configuration written.\n", no_partial_config},
                    CfgRow{"InputOfRandomBytes", nullptr, random_bytes(1 << 16, 7), false, 1,
                           " End of input; no configuration written.\n", no_partial_config},
                    // As root every file is writable: these rows run as nobody. A
                    // read-only chronex.cfg stays, though the folder would let the new
                    // file be renamed over it.
                    CfgRow{"ConfigReadOnly",
                           [](World& w) {
                             open_folder(w);
                             write_file(w.path("chronex.cfg"), kOldConfig);
                             fs::permissions(w.path("chronex.cfg"), fs::perms::owner_read |
                                                                        fs::perms::group_read |
                                                                        fs::perms::others_read);
                           },
                           "C\n", true, 3, "\n open for write failed.\n\n", keeps_old_config},
                    CfgRow{"FolderReadOnly",
                           [](World& w) {
                             fs::permissions(w.dir, fs::perms::owner_all | fs::perms::group_read |
                                                        fs::perms::group_exec |
                                                        fs::perms::others_read |
                                                        fs::perms::others_exec);
                           },
                           "", true, 3, "\n open for write failed.\n\n",
                           [](World& w) { EXPECT_FALSE(fs::exists(w.path("chronex.cfg"))); }},
                    // Renaming onto a config.old that is there would lose it.
                    CfgRow{"ConfigOldPresent",
                           [](World& w) {
                             write_file(w.path("chronex.cfg"), kOldConfig);
                             write_file(w.path("config.old"), "older");
                           },
                           "R\n", false, 1, "\n attempt to rename failed\n\n",
                           [](World& w) {
                             keeps_old_config(w);
                             EXPECT_EQ(read_file(w.path("config.old")), "older");
                           }},
                    // Started without standard output and error: the questions must
                    // not end up in the new chronex.cfg.
                    CfgRow{"StandardOutputAndErrorClosed",
                           nullptr,
                           "T\n9\nn\n\n1\nB\nh\nn\ns\nn\nm\ny\nn\n",
                           false,
                           0,
                           "",
                           [](World& w) {
                             EXPECT_EQ(read_file(w.path("chronex.cfg")),
                                       "T9,  555 0142\r\n1bhnsn\r\nm\r\n1\r\n0");
                           },
                           {1, 2}}),
    [](const testing::TestParamInfo<CfgRow>& info) { return std::string(info.param.name); });

// AddressSanitizer keeps freed memory in quarantine (up to 256 MB), so a
// process that allocates and frees as it goes grows there by design; its
// leak check at exit covers what this measurement is for.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasurable = false;
#else
constexpr bool kMemoryMeasurable = true;
#endif

// An answer line of 32 MB costs no more memory than a short one: it is
// refused as too long and asked again, and the run ends normally with
// nothing left behind but chronex.cfg.
TEST(ChroncfgAnswerLine, AHugeLineIsRefusedInBoundedMemory) {
  World world;
  const std::string input = world.path("stdin");
  write_file(input,
             "T\n9\no\n" + std::string(32 << 20, '1') + "\no\n12\n\n1\nb\nh\nn\ns\nn\nm\ny\nn\n");
  RunOptions options;
  options.argv = {built("cfggen/chroncfg")};
  options.folder = world.dir;
  options.input = input;
  options.deadline_seconds = 60;  // guards against a hang only
  const Outcome run = run_bounded(options);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out,
                       "\n Too long: the telephone number may have at most 25 "
                       "characters."));
  EXPECT_EQ(read_file(world.path("chronex.cfg")), "T9, 12 555 0142\r\n1bhnsn\r\nm\r\n1\r\n0");
  EXPECT_EQ(std::distance(fs::directory_iterator(world.dir), {}), 2);  // stdin and chronex.cfg
  if (kMemoryMeasurable) {
    EXPECT_LT(run.max_rss_kb, 16 << 10);
  }
}

// zabsim started without standard input, output and error: its line, which
// it opens first, must not take their place.
TEST(StandardStreams, ZabsimKeepsItsLineOffThem) {
  RunOptions options;
  options.argv = {built("zabsim/zabsim")};
  options.closed = {0, 1, 2};
  options.deadline_seconds = 60;  // guards against a hang only
  bool line_open = false;
  std::string streams[3];
  options.started = [&](pid_t pid) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
    std::error_code error;
    for (int i = 0; i < 1000 && !line_open; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      for (const auto& entry : fs::directory_iterator(fds, error)) {
        if (contains(fs::read_symlink(entry.path(), error).string(), "ptmx")) line_open = true;
      }
    }
    for (int fd = 0; fd <= 2; ++fd) {
      streams[fd] = fs::read_symlink(fds + std::to_string(fd), error).string();
    }
    kill(pid, SIGTERM);
  };
  run_bounded(options);
  ASSERT_TRUE(line_open);
  for (const std::string& stream : streams) EXPECT_EQ(stream, "/dev/null");
}

// --- Calls that do not end by themselves while the line keeps sending. ---

// How long a measured run lasts: the test command takes the short default,
// the environment variable a longer one for the figures in the README.
double seconds_from_environment(const char* name, double fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atof(value) : fallback;
}

// Runs chronex with pulses on while `peer` keeps the line busy for
// `seconds`, and samples it `settle` seconds in and at the end.
struct Measured {
  Outcome run;
  ProcessSample early, late;
  double span_seconds = 0;  // between the samples
};

Measured measure_pulse_call(World& world, const std::function<void(LinePeer&)>& peer_script,
                            double seconds, double settle) {
  write_file(world.path("chronex.cfg"), kManualPulses);
  write_file(world.path("stdin"), "y\n");
  LinePeer peer(peer_script);
  world.line_device = peer.slave_path();
  Measured m;
  std::thread sampler;
  RunOptions options;
  options.argv = {built("client/chronex")};
  options.env = world.environment();
  options.folder = world.dir;
  options.input = world.path("stdin");
  options.deadline_seconds = seconds + 40;
  options.started = [&](pid_t pid) {
    sampler = std::thread([&m, pid, seconds, settle] {
      std::this_thread::sleep_for(std::chrono::duration<double>(settle));
      const auto first = std::chrono::steady_clock::now();
      m.early = sample_process(pid);
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds - settle));
      m.late = sample_process(pid);
      m.span_seconds = seconds_since(first);
    });
  };
  m.run = run_bounded(options);
  sampler.join();
  return m;
}

void report(const char* what, const Measured& m) {
  const double cpu = m.late.cpu_seconds - m.early.cpu_seconds;
  std::printf("%s: %.0f s sampled: CPU %.2f %%, memory %ld -> %ld kB, output %zu bytes in %.0f s\n",
              what, m.span_seconds, 100 * cpu / m.span_seconds, m.early.rss_kb, m.late.rss_kb,
              m.run.out.size(), m.run.wall_seconds);
}

// The pulse phase goes on as long as the service sends: memory stays flat
// and each second's line costs next to no CPU.
TEST(PulsePhase, MemoryAndCpuStayFlat) {
  const double seconds = seconds_from_environment("CHRONEX_PULSE_SECONDS", 12);
  World world;
  const Measured m = measure_pulse_call(
      world,
      [seconds](LinePeer& p) {
        // The lines before the pulse phase, then one a second, as the
        // service sends them.
        full_call(p);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; seconds_since(start) < seconds + 2 && !p.stopping(); ++i) {
          p.send_time_codes(1, 24 + i);
          std::this_thread::sleep_until(start + std::chrono::seconds(i + 1));
        }
      },
      seconds, 3);
  report("pulse phase", m);
  ASSERT_TRUE(m.run.ended);
  EXPECT_EQ(m.run.status, 0);
  if (kMemoryMeasurable) {
    EXPECT_LE(m.late.rss_kb - m.early.rss_kb, 64);
  }
  EXPECT_LT((m.late.cpu_seconds - m.early.cpu_seconds) / m.span_seconds, 0.02);
  // The probe, then a pulse (two writes) for every line.
  const std::string pulses = read_file(world.lpt);
  EXPECT_GE(std::count(pulses.begin(), pulses.end(), '\n'), 2 * (15 + seconds - 2));
}

// A line that sends without pause keeps a call with pulses going for as long
// as it sends: every 280 characters are a good line, pulsed and shown. That
// is how the client is meant to read its lines; the cost is measured (the
// figures are in the README) and memory must stay flat.
TEST(PulsePhase, FloodWithoutLineEndsKeepsTheCallGoingAtABoundedCost) {
  const double seconds = seconds_from_environment("CHRONEX_FLOOD_SECONDS", 10);
  World world;
  const Measured m = measure_pulse_call(
      world,
      [seconds](LinePeer& p) {
        const std::string block(4096, 'x');
        const auto start = std::chrono::steady_clock::now();
        while (seconds_since(start) < seconds + 1 && !p.stopping()) p.write_all(block);
        p.close_master();
      },
      seconds, 3);
  report("flood", m);
  ASSERT_TRUE(m.run.ended);
  // Not one line held a time code.
  EXPECT_EQ(m.run.status, 4);
  EXPECT_LE(m.run.wall_seconds, seconds + 30);
  if (kMemoryMeasurable) {
    EXPECT_LE(m.late.rss_kb - m.early.rss_kb, 64);
  }
  console_safe(world, m.run);
}

}  // namespace
}  // namespace chronex
