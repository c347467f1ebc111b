// chronex as a reference clock for a real chronyd: whole calls of the real
// chronex against zabsim, whose service runs a known fraction of a second
// ahead of or behind the system clock, feeding a chronyd started for the test
// (tests/chronyd.h: no clock control, private configuration). chronyd must
// select the feed and see the system clock off by that fraction, with the
// right sign, to within a few milliseconds.
//
// Safety: chronyd runs with -x and cannot touch the clock; chronex gets its
// own pseudo-terminal, a clock file and a printer-port file.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "common/time_units.h"
#include "platform/shm_refclock.h"
#include "tests/chronyd.h"
#include "testsupport/processes.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

// Tone dialing, COM1, echoing modem, 1200 bit/s, pulses (so the call goes on
// while the service sends), clocks not set ("d") or set ("s"), no log.
constexpr char kFeedingConfig[] = "T9,5550142\r\n1ehydn\r\nm\r\n1\r\n1";
constexpr char kSettingConfig[] = "T9,5550142\r\n1ehysn\r\nm\r\n1\r\n1";
// Lines the service sends: some twenty-five seconds of samples, several of
// chronyd's polls of four seconds (each takes the median of its samples).
constexpr char kLines[] = "26";
// How far chronyd's view may be from the service's lead: the pty's delay,
// and a machine so loaded (and slowed by the sanitizers) that some wake-ups
// come milliseconds late; a sample late by 8 ms has been seen to move it by
// as much. Still far from any fault of sign, unit or lead.
constexpr double kToleranceSeconds = 0.010;

class Feed : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kChronyd) && std::filesystem::exists(kChronyc))
        << "chrony is not installed; scripts/test installs it";
  }
  Finished call(const std::string& com1, const std::string& refclock, const char* config) {
    write_file(folder_.file("chronex.cfg"), config);
    write_file(folder_.file("input"), "");
    std::vector<std::string> env = chronex_environment(folder_, com1);
    env.push_back("CHRONEX_REFCLOCK=" + refclock);
    return run_chronex(folder_.file(""), env, folder_.file("input"));
  }
  std::string daemon_log() const { return read_file(folder_.file("chronyd.log")); }

  // After a feeding call: chronyd has selected the feed (ZAB) and sees the
  // system clock `lead` seconds slow of it (negative: fast).
  void expect_selected_with_offset(const Chronyd& chronyd, double lead) {
    int status = -1;
    const std::string waited = chronyd.chronyc({"waitsync", "10", "0", "0", "1"}, &status);
    EXPECT_EQ(status, 0) << waited << daemon_log();
    const std::string sources = chronyd.chronyc({"sources"});
    EXPECT_EQ(sources.rfind("#,*,ZAB,", 0), 0u) << sources;
    const std::vector<std::string> tracking = fields_of(chronyd.chronyc({"tracking"}));
    ASSERT_GE(tracking.size(), 5u);
    EXPECT_EQ(tracking[1], "ZAB");
    // "System time": positive when the system clock is slow.
    EXPECT_NEAR(std::strtod(tracking[4].c_str(), nullptr), lead, kToleranceSeconds)
        << sources << daemon_log();
  }

  ScratchFolder folder_;
};

TEST_F(Feed, SockSamplesShowTheServiceAheadOfTheSystemClock) {
  Chronyd chronyd(
      folder_, feed_configuration(
                   folder_, "refclock SOCK " + folder_.file("chronex.sock") + " refid ZAB poll 2"));
  ASSERT_TRUE(chronyd.ready()) << daemon_log();
  Zabsim zabsim({"--lead", "0.25", "--stops", kLines});
  const Finished run =
      call(zabsim.slave_path(), "sock:" + folder_.file("chronex.sock"), kFeedingConfig);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.errors.find("chronex: call of "), std::string::npos);
  EXPECT_NE(run.errors.find(" samples to sock:" + folder_.file("chronex.sock") +
                            ", clocks not set (d), no log, ended: the service fell silent\n"),
            std::string::npos)
      << run.errors;
  expect_selected_with_offset(chronyd, 0.25);
}

// A unit of the shared-memory clock that nothing uses; its segment, which
// chronyd makes, is removed when the test ends.
class FreeShmUnit {
 public:
  FreeShmUnit() {
    for (unit_ = 200; unit_ > 0 && shmget(kShmKeyBase + unit_, 0, 0) >= 0; --unit_) {
    }
  }
  ~FreeShmUnit() {
    const int id = shmget(kShmKeyBase + unit_, 0, 0);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
  }
  std::string text() const { return std::to_string(unit_); }

 private:
  int unit_;
};

TEST_F(Feed, ShmSamplesShowTheServiceBehindTheSystemClock) {
  FreeShmUnit unit;
  {
    Chronyd chronyd(
        folder_, feed_configuration(folder_, "refclock SHM " + unit.text() + " refid ZAB poll 2"));
    ASSERT_TRUE(chronyd.ready()) << daemon_log();
    Zabsim zabsim({"--lead", "-0.25", "--stops", kLines});
    const Finished run = call(zabsim.slave_path(), "shm:" + unit.text(), kFeedingConfig);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.errors.find(" samples to shm:" + unit.text() + ", clocks not set (d)"),
              std::string::npos)
        << run.errors;
    expect_selected_with_offset(chronyd, -0.25);
  }
}

// A call that sets the clock would fight chronyd for it: refused before the
// modem hears a byte.
TEST_F(Feed, ACallThatSetsTheClockIsRefusedBeforeDialing) {
  Zabsim zabsim({"--record", folder_.file("received")});
  const Finished run =
      call(zabsim.slave_path(), "sock:" + folder_.file("chronex.sock"), kSettingConfig);
  EXPECT_EQ(run.status, 7);
  EXPECT_EQ(run.output.find("modem"), std::string::npos) << run.output;
  EXPECT_EQ(
      run.errors.rfind("chronex: no call: CHRONEX_REFCLOCK=sock:" + folder_.file("chronex.sock") +
                           " is set, but this call sets the computer clock itself",
                       0),
      0u)
      << run.errors;
  EXPECT_FALSE(std::filesystem::exists(folder_.file("received")) &&
               !read_file(folder_.file("received")).empty());
}

TEST_F(Feed, AValueThatNamesNoFeedStopsChronexBeforeItStarts) {
  const Finished run = call(folder_.file("no-such-tty"), "shm:256", kFeedingConfig);
  EXPECT_EQ(run.status, 7);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors,
            "chronex: no call: CHRONEX_REFCLOCK=\"shm:256\" names no reference clock; use "
            "sock:PATH (chrony's SOCK reference clock) or shm:N (the NTP shared-memory reference "
            "clock, unit N from 0 to 255), or leave it unset\n");
  EXPECT_FALSE(std::filesystem::exists(folder_.file("clock")));
  EXPECT_FALSE(std::filesystem::exists(folder_.file("lpt")));
}

// A UDP port on loopback that nothing uses now.
int free_loopback_port() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  close(fd);
  return bound ? ntohs(address.sin_port) : -1;
}

// Debian's own chrony.conf, as its package ships it.
constexpr char kDebianChronyConf[] = "/usr/share/chrony/chrony.conf";

// The lines of a chrony configuration with its folders moved into `folder`
// and the lines that begin with one of `left_out` dropped.
std::string moved_configuration(const std::string& text, const ScratchFolder& folder,
                                const std::vector<std::string>& left_out) {
  std::istringstream lines(text);
  std::string configuration;
  for (std::string line; std::getline(lines, line);) {
    bool dropped = false;
    for (const std::string& start : left_out) dropped = dropped || line.rfind(start, 0) == 0;
    if (dropped) continue;
    for (const char* place : {"/run/", "/var/lib/chrony/", "/var/lib/chrony", "/var/log/chrony"}) {
      const size_t at = line.find(place);
      if (at != std::string::npos) line.replace(at, std::strlen(place), folder.file(""));
    }
    configuration += line + "\n";
  }
  return configuration;
}

// A site's server as the README sets it up: Debian's chrony.conf, with the
// shipped snippet in its conf.d. For a server in `folder`: the socket, the
// drift file and the logs moved there, Debian's own sources (its pool, the
// folders of more sources) and the hardware clock left out, the time served
// on loopback at `port` and to loopback only.
std::string site_server_configuration(const ScratchFolder& folder, int port) {
  const std::string conf_d = folder.file("conf.d");
  std::filesystem::create_directory(conf_d);
  write_file(conf_d + "/chronex.conf",
             moved_configuration(read_file(CHRONEX_SOURCE_DIR "/examples/chrony.conf"), folder,
                                 {"allow "}));
  std::string configuration =
      moved_configuration(read_file(kDebianChronyConf), folder,
                          {"pool ", "server ", "peer ", "sourcedir ", "rtcsync", "confdir "});
  return "confdir " + conf_d + "\n" + configuration +
         "allow 127.0.0.1\nbindaddress 127.0.0.1\nport " + std::to_string(port) + "\n";
}

// A site's NTP server on Debian's configuration and the shipped snippet, fed
// by a whole call; a
// second chronyd, started after the call, is its NTP client over loopback
// and must select it at stratum 1, and so be at stratum 2 itself, and see
// the time the server serves, the service's: within a few milliseconds of
// the server's own view, which is the lead (see above).
TEST_F(Feed, ASiteServerOnTheExampleConfigurationServesTheCallsTime) {
  ASSERT_TRUE(std::filesystem::exists(kDebianChronyConf)) << "chrony is not Debian's";
  const int port = free_loopback_port();
  ASSERT_GT(port, 0);
  Chronyd server(folder_, site_server_configuration(folder_, port));
  ASSERT_TRUE(server.ready()) << daemon_log();
  // The server serves the service's time at stratum 1 only once its root
  // distance is below a second (chrony's local distance), which takes a few
  // of the example's polls of 8 seconds; before that it is a local clock
  // at stratum 10. 40 lines have been enough; 50 leave room for a loaded
  // machine's late samples.
  Zabsim zabsim({"--lead", "0.25", "--stops", "50"});
  const Finished run =
      call(zabsim.slave_path(), "sock:" + folder_.file("chrony.chronex.sock"), kFeedingConfig);
  EXPECT_EQ(run.status, 0) << run.output;
  expect_selected_with_offset(server, 0.25);

  ScratchFolder client_folder;
  Chronyd client(client_folder, "port 0\nserver 127.0.0.1 port " + std::to_string(port) +
                                    " iburst minpoll 0 maxpoll 0\n");
  ASSERT_TRUE(client.ready()) << read_file(client_folder.file("chronyd.log"));
  int status = -1;
  const std::string waited = client.chronyc({"waitsync", "20", "0", "0", "1"}, &status);
  EXPECT_EQ(status, 0) << waited << read_file(client_folder.file("chronyd.log"));
  const std::string sources = client.chronyc({"sources"});
  // Mode server (^), selected (*), stratum 1.
  EXPECT_EQ(sources.rfind("^,*,127.0.0.1,1,", 0), 0u) << sources;
  const std::vector<std::string> seen = fields_of(client.chronyc({"tracking"}));
  // The server's clock runs on at the rate it measured in a short call on
  // a loaded machine, so its view is read at the same moment.
  const std::vector<std::string> served = fields_of(server.chronyc({"tracking"}));
  ASSERT_GE(seen.size(), 5u);
  ASSERT_GE(served.size(), 5u);
  EXPECT_EQ(seen[2], "2") << server.chronyc({"tracking"}) << daemon_log();
  // Loopback's delay and the daemons' wake-ups take microseconds; a few
  // milliseconds leave room for a loaded machine.
  EXPECT_NEAR(std::strtod(seen[4].c_str(), nullptr), std::strtod(served[4].c_str(), nullptr), 0.005)
      << sources << server.chronyc({"tracking"});

  // The snippet's logs hold the call: chronex-history finds its samples,
  // the system clock a quarter of a second slow of them, and chrony's
  // frequency after it.
  RunOptions history;
  history.argv = {built("history/chronex-history"), "--chrony", folder_.file("")};
  history.folder = folder_.file("");
  const Outcome shown = run_bounded(history);
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "chronex-history: no chronex.dif here: only chrony's logs are shown\n");
  const size_t at = shown.out.find(" of ZAB in 1 call, ");
  ASSERT_NE(at, std::string::npos) << shown.out;
  const size_t row = shown.out.find("\n", shown.out.find("\nfed call (UTC)") + 1) + 1;
  char length[32] = "";
  int samples = 0;
  double median_ms = 0, lowest_ms = 0, highest_ms = 0, frequency = 0;
  ASSERT_EQ(std::sscanf(shown.out.c_str() + row, "%*s %*s %*d %31s %d %lf %lf %lf %lf", length,
                        &samples, &median_ms, &lowest_ms, &highest_ms, &frequency),
            6)
      << shown.out;
  EXPECT_GE(samples, 40) << shown.out;
  EXPECT_NEAR(median_ms, -250, kToleranceSeconds * kMillisPerSecond) << shown.out;
  EXPECT_LE(lowest_ms, median_ms);
  EXPECT_GE(highest_ms, median_ms);
}

}  // namespace
}  // namespace chronex
