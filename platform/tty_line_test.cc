#include "platform/tty_line.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/time_units.h"
#include "platform/local_time.h"
#include "platform/stop_signals.h"
#include "platform/waiting.h"
#include "testsupport/pty.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

constexpr uint8_t kAllSignals = kModemCts | kModemDsr | kModemCarrier;

double seconds_since(int64_t start_us) { return micros_as_seconds(monotonic_now_us() - start_us); }

TEST(SerialLine, OpensRawAtTheParameterSpeedAndShowsThePtySignals) {
  const struct {
    uint8_t params;
    speed_t speed;
  } cases[] = {{kSerial1200, B1200}, {kSerial300, B300}};
  for (const auto& c : cases) {
    Pty pty;
    TtyLine line(pty.slave_path());
    EXPECT_EQ(line.init(c.params), kAllSignals);

    const int fd = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
    termios mode{};
    ASSERT_EQ(tcgetattr(fd, &mode), 0);
    close(fd);
    EXPECT_EQ(cfgetospeed(&mode), c.speed);
    EXPECT_EQ(mode.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(mode.c_iflag & (ICRNL | INLCR | IGNCR | IXON), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);
    EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));

    // Bytes pass unchanged both ways.
    ASSERT_TRUE(line.wait_transmit());
    line.send('\n');
    EXPECT_EQ(pty.read_text(), "\n");
    line.begin_read();
    ASSERT_TRUE(pty.write_text("\r\xaa"));
    SerialStatus status;
    ASSERT_TRUE(line.wait_receive(&status));
    EXPECT_EQ(line.receive(), '\r');
    ASSERT_TRUE(line.wait_receive(&status));
    EXPECT_EQ(line.receive(), 0xAA);
  }
}

termios slave_mode(const std::string& path) {
  termios mode{};
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  tcgetattr(fd, &mode);
  close(fd);
  return mode;
}

// The device's own settings come back when the run is done with it, with
// HUPCL, so that closing it drops DTR and a modem on line hangs up, and
// without local echo; the rest as found, for the port's next user.
TEST(SerialLine, ReleaseRestoresTheDevicesSettingsWithHangUpOnCloseAndNoEcho) {
  Pty pty;
  termios found{};
  {
    const int fd = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(tcgetattr(fd, &found), 0);
    found.c_cflag &= ~HUPCL;
    found.c_lflag |= ICANON | ECHO | ECHONL;
    cfsetospeed(&found, B9600);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &found), 0);
    close(fd);
  }
  TtyLine line(pty.slave_path());
  ASSERT_TRUE(line.claim());
  ASSERT_EQ(line.init(kSerial1200), kAllSignals);
  EXPECT_EQ(slave_mode(pty.slave_path()).c_lflag & ICANON, 0u);
  line.release();
  const termios after = slave_mode(pty.slave_path());
  EXPECT_EQ(cfgetospeed(&after), B9600);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  EXPECT_EQ(after.c_oflag, found.c_oflag);
  EXPECT_EQ(after.c_cflag, found.c_cflag | HUPCL);
  EXPECT_EQ(after.c_lflag, found.c_lflag & ~(ECHO | ECHONL));
}

// What the slave side of `pty` sent since the last read of the master side,
// up to the moment the modem says `said` after it: once another user of the
// slave side (`other`) has read the end of it, the kernel has handled every
// byte before it, echo included, and what that user then writes comes
// behind any echo. Its bounds guard against a hang.
std::string sent_until_after(Pty& pty, int other, const std::string& said) {
  if (!pty.write_text(said + "END\r\n")) return "(cannot write)";
  std::string read_back;
  for (pollfd p{other, POLLIN, 0}; read_back.find("END") == std::string::npos;) {
    if (poll(&p, 1, 10000) != 1) return "(the other user read only " + read_back + ")";
    char buffer[4096];
    const ssize_t n = read(other, buffer, sizeof buffer);
    if (n > 0) read_back.append(buffer, static_cast<size_t>(n));
  }
  if (write(other, "#", 1) != 1) return "(cannot write)";
  std::string got;
  while (got.find('#') == std::string::npos) {
    const std::string more = pty.read_text(10000);
    if (more.empty()) return got + "(nothing more)";
    got += more;
  }
  return got.substr(0, got.find('#'));
}

// Opens the slave side of `pty` as another user of the device, found as the
// kernel sets a port up (echo, ICRNL, ONLCR), with ECHONL as well.
UniqueFd echoing_user(Pty& pty) {
  UniqueFd other(open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
  termios found{};
  if (!other.valid() || tcgetattr(other.get(), &found) != 0 || (found.c_lflag & ECHO) == 0) {
    return UniqueFd();
  }
  found.c_lflag |= ECHONL;
  if (tcsetattr(other.get(), TCSANOW, &found) != 0) return UniqueFd();
  return other;
}

// Once the device is claimed it echoes nothing, even before set-up; a claim
// refused leaves the device as it was.
TEST(SerialLine, AClaimedDeviceEchoesNothingEvenBeforeSetUp) {
  Pty pty(O_NONBLOCK);
  const UniqueFd other = echoing_user(pty);
  ASSERT_TRUE(other.valid());
  TtyLine first(pty.slave_path());
  ASSERT_TRUE(first.claim());
  EXPECT_EQ(sent_until_after(pty, other.get(), "RING\r\n"), "");

  termios echoing{};
  ASSERT_EQ(tcgetattr(other.get(), &echoing), 0);
  echoing.c_lflag |= ECHO;
  ASSERT_EQ(tcsetattr(other.get(), TCSANOW, &echoing), 0);
  TtyLine second(pty.slave_path());
  EXPECT_FALSE(second.claim());
  EXPECT_EQ(slave_mode(pty.slave_path()).c_lflag, echoing.c_lflag);
}

// How a run lets go of the line: the release at its end, or the end at once
// on a second stop signal, from the signal handler.
enum class LetGo { kRelease, kSecondStopSignal };

// A modem that talks on the master side of `pty`: its echo and answer to
// ATH, again and again, a millisecond apart and fewer times than fill the
// input queue, from start until stop.
class TalkingModem {
 public:
  explicit TalkingModem(Pty& pty) : pty_(pty) {}
  ~TalkingModem() { stop(); }
  void start() {
    talker_ = std::thread([this] {
      for (int i = 0; i < 300 && !stopped_; ++i) {
        (void)pty_.write_text("ATH\r\r\nOK\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  void stop() {
    stopped_ = true;
    if (talker_.joinable()) talker_.join();
  }

 private:
  Pty& pty_;
  std::atomic<bool> stopped_{false};
  std::thread talker_;
};

// Sets the line on `path` up and sends the hang-up's last command on it;
// then, with `modem` talking, lets go of it as `how` says. False when the
// line could not be set up or let go of as asked.
bool hang_up_and_let_go(const std::string& path, LetGo how, TalkingModem& modem) {
  auto hang_up = [](TtyLine& line) {
    if (!line.claim() || line.init(kSerial1200) != kAllSignals || !line.wait_transmit()) {
      return false;
    }
    for (const char c : std::string("ATH\r")) line.send(c);
    return true;
  };
  if (how == LetGo::kRelease) {
    TtyLine line(path);
    if (!hang_up(line)) return false;
    modem.start();
    line.release();
    modem.stop();
    return true;
  }
  // In a child of its own, which the handler ends; it says when the command
  // is sent and waits until the modem talks.
  int sent[2], talking[2];
  if (pipe(sent) != 0 || pipe(talking) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  char c = 0;
  if (child == 0) {
    TtyLine line(path);
    if (!hang_up(line) || write(sent[1], "s", 1) != 1 || read(talking[0], &c, 1) != 1) _exit(1);
    install_stop_signals();
    raise(SIGTERM);
    raise(SIGTERM);
    _exit(2);
  }
  close(sent[1]);
  close(talking[0]);
  const bool was_sent = read(sent[0], &c, 1) == 1;
  if (was_sent) modem.start();
  const bool told = write(talking[1], "t", 1) == 1;
  close(talking[1]);
  close(sent[0]);
  int status = 0;
  const bool ended = waitpid(child, &status, 0) == child;
  modem.stop();
  return was_sent && told && ended && WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM;
}

// A port as the kernel sets it up, and a modem that goes on talking while
// the line is let go of, and after: nothing may go back to it after the
// hang-up's last command, however the run ends. Another user holds the
// device open, so the settings given back stay in force, and whatever they
// echo is seen, without depending on when the modem's bytes happen to
// arrive.
TEST(SerialLine, NothingGoesBackToTheModemAfterTheLastCommand) {
  for (const LetGo how : {LetGo::kRelease, LetGo::kSecondStopSignal}) {
    SCOPED_TRACE(how == LetGo::kRelease ? "release" : "second stop signal");
    Pty pty(O_NONBLOCK);
    const UniqueFd other = echoing_user(pty);
    ASSERT_TRUE(other.valid());
    TalkingModem modem(pty);
    ASSERT_TRUE(hang_up_and_let_go(pty.slave_path(), how, modem));
    EXPECT_EQ(sent_until_after(pty, other.get(), "\r\nNO CARRIER\r\n"), "ATH\r");
  }
}

// A fake sysfs tree for the pty's device name, as the 8250 driver (the
// trigger level) and a USB serial driver (the latency timer) offer them.
struct FakeSysfs {
  explicit FakeSysfs(const std::string& device) {
    tty = root + "/class/tty/" + std::filesystem::path(device).filename().string();
    std::filesystem::create_directories(tty + "/device");
  }
  ScratchFolder folder;
  std::string root = folder.path().string();
  std::string tty;
};

std::string file_text(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  std::getline(file, text);
  return text;
}

// Both go to their lowest for the call, also across a second set-up, and
// back to what they were when the line is released.
TEST(SerialLine, LatencySettingsAreLowForTheCallAndRestoredOnRelease) {
  Pty pty;
  FakeSysfs sysfs(pty.slave_path());
  std::ofstream(sysfs.tty + "/rx_trig_bytes") << "14\n";
  std::ofstream(sysfs.tty + "/device/latency_timer") << "16\n";
  TtyLine line(pty.slave_path(), nullptr, sysfs.root);
  ASSERT_TRUE(line.claim());
  EXPECT_EQ(line.init(kSerial1200), kAllSignals);
  EXPECT_EQ(line.init(kSerial300), kAllSignals);
  EXPECT_EQ(file_text(sysfs.tty + "/rx_trig_bytes"), "1");
  EXPECT_EQ(file_text(sysfs.tty + "/device/latency_timer"), "1");
  line.release();
  EXPECT_EQ(file_text(sysfs.tty + "/rx_trig_bytes"), "14");
  EXPECT_EQ(file_text(sysfs.tty + "/device/latency_timer"), "16");
}

// A trigger level the driver refuses to change (here a file that takes no
// write), and a device without a latency timer, cost nothing but accuracy:
// no error, and nothing is written on release.
TEST(SerialLine, ARefusedOrMissingLatencySettingIsNoError) {
  Pty pty;
  FakeSysfs sysfs(pty.slave_path());
  std::filesystem::create_symlink("/dev/full", sysfs.tty + "/rx_trig_bytes");
  std::string reported;
  Reasons reasons([&reported](Severity, std::string_view text) { reported += text; });
  TtyLine line(pty.slave_path(), &reasons, sysfs.root);
  EXPECT_EQ(line.init(kSerial1200), kAllSignals);
  line.release();
  EXPECT_EQ(reported, "");
  EXPECT_FALSE(std::filesystem::exists(sysfs.tty + "/device/latency_timer"));
  EXPECT_TRUE(std::filesystem::is_symlink(sysfs.tty + "/rx_trig_bytes"));
}

// Two programs never share a line: the second claim fails while the first
// holds the device, and succeeds once it has let go.
TEST(SerialLine, ClaimIsExclusiveUntilReleased) {
  Pty pty;
  TtyLine first(pty.slave_path());
  TtyLine second(pty.slave_path());
  ASSERT_TRUE(first.claim());
  EXPECT_EQ(first.init(kSerial1200), kAllSignals);
  EXPECT_FALSE(second.claim());
  first.release();
  EXPECT_TRUE(second.claim());
  EXPECT_EQ(second.init(kSerial1200), kAllSignals);
  // A device that cannot be opened is for set-up to report, not a lock.
  TtyLine missing("/nonexistent/tty");
  EXPECT_TRUE(missing.claim());
  EXPECT_EQ(missing.init(kSerial1200), 0x00);
}

TEST(SerialLine, ReadStartsWithOnlyTheLastByteQueuedThenLosesNothing) {
  Pty pty;
  TtyLine line(pty.slave_path());
  ASSERT_EQ(line.init(kSerial1200), kAllSignals);
  ASSERT_TRUE(pty.write_text("\r\nOK\r\n"));
  ASSERT_TRUE(pty.wait_queued(6));
  line.begin_read();

  SerialStatus status;
  ASSERT_TRUE(line.wait_receive(&status));
  EXPECT_EQ(status.line & kLineDataReady, kLineDataReady);
  EXPECT_EQ(status.modem, kAllSignals);
  EXPECT_EQ(line.receive(), '\n');

  ASSERT_TRUE(pty.write_text("XYZ"));
  std::string received;
  while (received.size() < 3 && line.wait_receive(&status)) received += line.receive();
  EXPECT_EQ(received, "XYZ");

  // Then a wait period of silence: never shorter than its second. The upper
  // bound is no measure of speed; it catches a wait that sits out a second
  // period, with most of a second for a loaded machine's late wake-up.
  const int64_t start = monotonic_now_us();
  EXPECT_FALSE(line.wait_receive(&status));
  EXPECT_EQ(status.line & kLineDataReady, 0);
  EXPECT_GE(seconds_since(start), 0.95);
  EXPECT_LT(seconds_since(start), 1.9);
}

TEST(SerialLine, EmptyQueueLeavesNothingForTheRead) {
  Pty pty;
  TtyLine line(pty.slave_path());
  ASSERT_EQ(line.init(kSerial1200), kAllSignals);
  ASSERT_TRUE(pty.write_text("AB"));
  ASSERT_TRUE(pty.wait_queued(2));
  line.begin_read();
  SerialStatus status;
  ASSERT_TRUE(line.wait_receive(&status));
  EXPECT_EQ(line.receive(), 'B');
  line.begin_read();  // nothing arrived since: nothing is held
  ASSERT_TRUE(pty.write_text("C"));
  ASSERT_TRUE(line.wait_receive(&status));
  EXPECT_EQ(line.receive(), 'C');
}

TEST(SerialLine, HungUpLineShowsNoSignalsAndDoesNotSpin) {
  Pty pty;
  TtyLine line(pty.slave_path());
  ASSERT_EQ(line.init(kSerial1200), kAllSignals);
  pty.hang_up();

  line.begin_read();
  SerialStatus status;
  const int64_t start = monotonic_now_us();
  const clock_t cpu_start = clock();
  EXPECT_FALSE(line.wait_receive(&status));
  EXPECT_EQ(status.modem, 0x00);
  EXPECT_GE(seconds_since(start), 0.95);
  EXPECT_LT(static_cast<double>(clock() - cpu_start) / CLOCKS_PER_SEC, 0.1);

  // The transmitter still takes bytes; they go nowhere.
  EXPECT_TRUE(line.wait_transmit());
  line.send('%');
  EXPECT_EQ(line.init(kSerial1200), 0x00);
}

TEST(SerialLine, MissingDeviceShowsNoSignals) {
  TtyLine line("/nonexistent/chronex-tty");
  EXPECT_EQ(line.init(kSerial1200), 0x00);
  line.begin_read();
  SerialStatus status;
  int64_t start = monotonic_now_us();
  EXPECT_FALSE(line.wait_receive(&status));
  EXPECT_EQ(status.modem, 0x00);
  EXPECT_GE(seconds_since(start), 0.95);
  start = monotonic_now_us();
  EXPECT_FALSE(line.wait_transmit());
  EXPECT_GE(seconds_since(start), 1.2);
}

TEST(SerialLine, NotATerminalIsNoDevice) {
  TtyLine line("/dev/null");
  EXPECT_EQ(line.init(kSerial1200), 0x00);
}

// What the client can only call a missing CTS gets its reason, once however
// often the port is set up.
TEST(SerialLine, AnUnusableDeviceIsReportedWithItsReason) {
  const struct {
    const char* path;
    const char* label;
    const char* reason;
  } cases[] = {
      {"/nonexistent/chronex-tty", "",
       "chronex: cannot open the serial device /nonexistent/chronex-tty: No such file or "
       "directory\n"},
      {"/nonexistent/chronex-tty", "CHRONEX_COM2=/nonexistent/chronex-tty",
       "chronex: cannot open the serial device CHRONEX_COM2=/nonexistent/chronex-tty: No such "
       "file or directory\n"},
      {"/dev/null", "",
       "chronex: cannot use as a serial device /dev/null: Inappropriate ioctl for device\n"},
  };
  for (const auto& c : cases) {
    std::string written;
    Reasons reasons([&written](Severity, std::string_view text) { written += text; });
    TtyLine line(c.path, &reasons, "/sys", c.label);
    EXPECT_EQ(line.init(kSerial1200), 0x00);
    EXPECT_EQ(line.init(kSerial300), 0x00);
    EXPECT_EQ(written, c.reason);
  }
}

// A user outside the device's group is told which group, and how to join
// it. Run as nobody in a child process, on a file only root and its group
// may open.
TEST(SerialLine, ARefusedPermissionSaysHowToJoinTheGroup) {
  ScratchFolder folder;
  const std::string device = folder.file("tty");
  write_file(device, "");
  ASSERT_EQ(chmod(device.c_str(), 0660), 0);
  ASSERT_EQ(chown(device.c_str(), 0, 0), 0);
  std::filesystem::permissions(folder.file(""), std::filesystem::perms::all);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    std::string written;
    Reasons reasons([&written](Severity, std::string_view text) { written += text; });
    TtyLine line(device, &reasons, "/sys", "CHRONEX_COM1=" + device);
    if (line.init(kSerial1200) != 0x00) _exit(3);
    _exit(write(pipe_fds[1], written.data(), written.size()) == static_cast<ssize_t>(written.size())
              ? 0
              : 2);
  }
  close(pipe_fds[1]);
  std::string written;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) written.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const group* root_group = getgrgid(0);
  ASSERT_NE(root_group, nullptr);
  const std::string name = root_group->gr_name;
  EXPECT_EQ(written, "chronex: cannot open the serial device CHRONEX_COM1=" + device +
                         ": Permission denied (the device belongs to group " + name +
                         "; to join it: usermod -a -G " + name + " USER, then log in again)\n");
}

// Each byte carries the time of the read that got it, on the system clock
// and the monotonic clock, taken as the read returned: not before the byte
// was written, not after it was received; the last byte of a line keeps its
// own read's time. A byte with more already behind it is marked overtaken.
TEST(SerialLine, ReceivedBytesCarryTheTimeOfTheirReadAndWhatCameBehind) {
  Pty pty;
  TtyLine line(pty.slave_path());
  ASSERT_EQ(line.init(kSerial1200), kAllSignals);
  line.begin_read();
  SerialStatus status;
  ASSERT_TRUE(pty.write_text("ab"));
  ASSERT_TRUE(pty.wait_queued(2));
  ASSERT_TRUE(line.wait_receive(&status));
  EXPECT_EQ(line.receive(), 'a');
  const SerialArrival first = line.arrival();
  EXPECT_TRUE(first.overtaken);  // "b" came with it
  // Not a wait for anything: a gap that keeps this read's times apart from
  // the next one's, so that a byte given the wrong read's time shows.
  sleep_until_us(monotonic_now_us() + 20000);
  const int64_t written_ns = system_now_ns();
  const int64_t written_monotonic_ns = monotonic_now_ns();
  ASSERT_TRUE(pty.write_text("*"));
  ASSERT_TRUE(line.wait_receive(&status));  // "b" is still waiting
  EXPECT_EQ(line.receive(), 'b');
  EXPECT_EQ(line.arrival().system_ns, first.system_ns);
  EXPECT_EQ(line.arrival().monotonic_ns, first.monotonic_ns);
  EXPECT_FALSE(line.arrival().overtaken);
  ASSERT_TRUE(line.wait_receive(&status));
  EXPECT_EQ(line.receive(), '*');
  const SerialArrival last = line.arrival();
  EXPECT_GE(last.system_ns, written_ns);
  EXPECT_LE(last.system_ns, system_now_ns());
  EXPECT_GE(last.monotonic_ns, written_monotonic_ns);
  EXPECT_LE(last.monotonic_ns, monotonic_now_ns());
  EXPECT_FALSE(last.overtaken);
}

// What piled up while the program was held up is more than one read takes:
// the last byte of a full read still has the rest behind it.
TEST(SerialLine, AByteAtTheEndOfAFullReadIsOvertaken) {
  Pty pty;
  TtyLine line(pty.slave_path());
  ASSERT_EQ(line.init(kSerial1200), kAllSignals);
  line.begin_read();
  ASSERT_TRUE(pty.write_text(std::string(600, 'x') + "*"));
  ASSERT_TRUE(pty.wait_queued(601));
  SerialStatus status;
  std::string received;
  std::vector<bool> overtaken;
  while (received.size() < 601 && line.wait_receive(&status)) {
    received += static_cast<char>(line.receive());
    overtaken.push_back(line.arrival().overtaken);
  }
  ASSERT_EQ(received.size(), 601u);
  EXPECT_EQ(received.back(), '*');
  // Everything but the very last byte had more behind it.
  for (size_t i = 0; i + 1 < overtaken.size(); ++i) EXPECT_TRUE(overtaken[i]) << i;
  EXPECT_FALSE(overtaken.back());
}

// The status at each byte shows every signal while the other side is open,
// whether the byte came during the wait or was read with the one before;
// a hang-up that ends a wait shows none.
TEST(SerialLine, TheStatusAtEachByteShowsWhetherTheOtherSideIsThere) {
  Pty pty;
  TtyLine line(pty.slave_path());
  ASSERT_EQ(line.init(kSerial1200), kAllSignals);
  line.begin_read();
  ASSERT_TRUE(pty.write_text("ab"));
  SerialStatus status;
  for (const char expected : std::string("ab")) {
    ASSERT_TRUE(line.wait_receive(&status));
    EXPECT_EQ(status.modem, kAllSignals) << expected;
    EXPECT_EQ(line.receive(), expected);
  }
  pty.hang_up();
  EXPECT_FALSE(line.wait_receive(&status));
  EXPECT_EQ(status.modem, 0x00);
}

// Bytes go out one at a time, in order. A transmitter that cannot take a
// byte (here the other side's output stopped, as XOFF stops a UART) runs
// out the send limit, also right after a byte went out, and takes bytes
// again once it is started.
TEST(SerialLine, AStoppedTransmitterRunsOutTheSendLimit) {
  Pty pty;
  TtyLine line(pty.slave_path());
  ASSERT_EQ(line.init(kSerial1200), kAllSignals);
  for (const char byte : std::string("ATH\r")) {
    ASSERT_TRUE(line.wait_transmit());
    line.send(byte);
  }
  std::string sent;
  while (sent.size() < 4) {
    const std::string more = pty.read_text();
    if (more.empty()) break;
    sent += more;
  }
  EXPECT_EQ(sent, "ATH\r");

  const int other = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(tcflow(other, TCOOFF), 0);
  const int64_t start = monotonic_now_us();
  EXPECT_FALSE(line.wait_transmit());
  EXPECT_GE(seconds_since(start), micros_as_seconds(kSendLimitUs) - 0.05);
  ASSERT_EQ(tcflow(other, TCOON), 0);
  close(other);
  ASSERT_TRUE(line.wait_transmit());
  line.send('%');
  EXPECT_EQ(pty.read_text(), "%");
}

}  // namespace
}  // namespace chronex
