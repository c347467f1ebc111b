// The reference-clock feeds against a local socket and segment of the
// test's own: the datagram's bytes as chronyd reads them, the shared
// record's handshake, and the failures that must not pass silently.
#include "platform/refclock.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/time_units.h"
#include "platform/shm_refclock.h"
#include "platform/sock_refclock.h"
#include "testsupport/datagram_receiver.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

TEST(Refclock, ParsesTheTwoFormsAndRefusesAnythingElse) {
  Result<std::optional<RefclockTarget>> target = parse_refclock("sock:/run/chrony/chronex.sock");
  ASSERT_TRUE(target.ok());
  ASSERT_TRUE(*target);
  EXPECT_EQ((*target)->kind, RefclockTarget::Kind::kSock);
  EXPECT_EQ((*target)->path, "/run/chrony/chronex.sock");
  EXPECT_EQ((*target)->name(), "sock:/run/chrony/chronex.sock");
  for (const auto& [text, unit] : {std::pair{"shm:0", 0}, {"shm:2", 2}, {"shm:255", 255}}) {
    target = parse_refclock(text);
    ASSERT_TRUE(target.ok()) << text;
    ASSERT_TRUE(*target);
    EXPECT_EQ((*target)->kind, RefclockTarget::Kind::kShm);
    EXPECT_EQ((*target)->unit, unit);
    EXPECT_EQ((*target)->name(), text);
  }
  target = parse_refclock("");
  ASSERT_TRUE(target.ok());
  EXPECT_FALSE(*target);
  for (const char* bad :
       {"sock:", "shm:", "shm:256", "shm:-1", "shm:+1", "shm:0x1", "shm:1 ", "shm:00000001",
        "SOCK:/x", "/run/chrony/chronex.sock", "udp:123", "shm"}) {
    EXPECT_FALSE(parse_refclock(bad).ok()) << bad;
  }
}

template <typename T>
T field(const std::string& bytes, size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// 17:03:10 UTC on 2026-12-15, arriving 250 123 456 ns before it.
constexpr int64_t kSecond = 1797440590;
const ClockSample kEarly{kSecond, kSecond* kNanosPerSecond - 250'123'456};

TEST(SockRefclock, SendsChronydsFortyByteRecord) {
  ScratchFolder folder;
  const std::string path = folder.file("chronex.sock");
  Receiver receiver(path);
  SockRefclock feed(path);
  const Status sent = feed.send(kEarly);
  ASSERT_TRUE(sent.ok()) << sent.failure().why;
  const std::string bytes = receiver.take();
  ASSERT_EQ(bytes.size(), 40u);
  EXPECT_EQ(field<int64_t>(bytes, 0), kSecond - 1);  // tv_sec
  EXPECT_EQ(field<int64_t>(bytes, 8), 749876);       // tv_usec
  // The true time is tv + offset: from .749876 to the whole second.
  EXPECT_DOUBLE_EQ(field<double>(bytes, 16), 0.250124);
  EXPECT_EQ(field<int32_t>(bytes, 24), 0);  // pulse
  EXPECT_EQ(field<int32_t>(bytes, 28), 0);  // leap
  EXPECT_EQ(field<int32_t>(bytes, 36), 0x534f434b);
  EXPECT_EQ(bytes.substr(36), "KCOS");  // the magic as it lies in memory

  // A clock that runs ahead gets a negative offset.
  ASSERT_TRUE(feed.send({kSecond, kSecond * kNanosPerSecond + 3'000'000}).ok());
  EXPECT_DOUBLE_EQ(field<double>(receiver.take(), 16), -0.003);
}

TEST(SockRefclock, SurvivesADaemonThatRestartsAndNamesTheSocketWhenNoneListens) {
  ScratchFolder folder;
  const std::string path = folder.file("chronex.sock");
  SockRefclock feed(path);
  const Status none = feed.send(kEarly);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.failure().why, "sock:" + path + ": No such file or directory");
  {
    Receiver first(path);
    ASSERT_TRUE(feed.send(kEarly).ok());
    EXPECT_EQ(first.take().size(), 40u);
  }
  // The daemon has gone; its socket file is left behind.
  const Status gone = feed.send(kEarly);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.failure().why, "sock:" + path + ": Connection refused");
  unlink(path.c_str());
  Receiver second(path);
  const Status sent = feed.send(kEarly);
  ASSERT_TRUE(sent.ok()) << sent.failure().why;
  EXPECT_EQ(second.take().size(), 40u);
}

// A unit whose segment does not exist, taken for the test and removed
// afterwards with whatever the test made under its key.
class FreeShmUnit {
 public:
  FreeShmUnit() {
    for (unit_ = 255; unit_ > 0 && shmget(key(), 0, 0) >= 0; --unit_) {
    }
  }
  ~FreeShmUnit() {
    const int id = shmget(key(), 0, 0);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
  }
  int unit() const { return unit_; }
  key_t key() const { return kShmKeyBase + unit_; }

 private:
  int unit_;
};

TEST(ShmRefclock, CreatesTheSegmentAndWritesTheRecordWithItsHandshake) {
  FreeShmUnit unit;
  ShmRefclock feed(unit.unit());
  const Status sent = feed.send(kEarly);
  ASSERT_TRUE(sent.ok()) << sent.failure().why;
  const int id = shmget(unit.key(), 0, 0);
  ASSERT_GE(id, 0);
  shmid_ds status{};
  ASSERT_EQ(shmctl(id, IPC_STAT, &status), 0);
  EXPECT_EQ(status.shm_segsz, 96u);
  EXPECT_EQ(status.shm_perm.mode & 0777, 0600);

  auto* record = static_cast<ShmTime*>(shmat(id, nullptr, 0));
  ASSERT_NE(record, reinterpret_cast<ShmTime*>(-1));
  EXPECT_EQ(record->mode, 1);
  EXPECT_EQ(record->count, 2);  // once before the fields, once after
  EXPECT_EQ(record->valid, 1);
  EXPECT_EQ(record->clock_sec, kSecond);
  EXPECT_EQ(record->clock_usec, 0);
  EXPECT_EQ(record->clock_nsec, 0u);
  EXPECT_EQ(record->receive_sec, kSecond - 1);
  EXPECT_EQ(record->receive_usec, 749876);
  EXPECT_EQ(record->receive_nsec, 749876544u);
  EXPECT_EQ(record->leap, 0);
  EXPECT_EQ(record->precision, -10);

  // A reader that took the sample clears valid; the next one sets it again.
  record->valid = 0;
  ASSERT_TRUE(feed.send({kSecond + 1, (kSecond + 1) * kNanosPerSecond}).ok());
  EXPECT_EQ(record->count, 4);
  EXPECT_EQ(record->valid, 1);
  EXPECT_EQ(record->clock_sec, kSecond + 1);
  EXPECT_EQ(record->receive_nsec, 0u);
  shmdt(record);
}

// A segment that others may write is used, but said to be: whoever writes
// it feeds the time daemon.
TEST(ShmRefclock, WarnsOfASegmentOthersMayWrite) {
  const struct {
    const char* name;
    uid_t owner;
    unsigned short mode;
    bool warned;
  } cases[] = {
      {"OursPrivate", 0, 0600, false},
      {"AnotherUsersOpenToAll", 65534, 0666, true},
      {"OursOpenToAll", 0, 0666, true},
      {"AnotherUsersPrivate", 65534, 0600, true},
  };
  for (const auto& c : cases) {
    FreeShmUnit unit;
    const int id = shmget(unit.key(), sizeof(ShmTime), IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_GE(id, 0);
    shmid_ds status{};
    ASSERT_EQ(shmctl(id, IPC_STAT, &status), 0);
    status.shm_perm.uid = c.owner;
    status.shm_perm.mode = c.mode;
    ASSERT_EQ(shmctl(id, IPC_SET, &status), 0);
    std::string said;
    Reasons reasons([&](Severity, std::string_view text) { said += text; });
    ShmRefclock feed(unit.unit(), &reasons);
    const Status sent = feed.send(kEarly);
    EXPECT_TRUE(sent.ok()) << c.name << sent.failure().why;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", c.mode);
    EXPECT_EQ(said, c.warned ? "chronex: shm:" + std::to_string(unit.unit()) +
                                   ": the segment belongs to user " + std::to_string(c.owner) +
                                   " and has mode " + mode +
                                   ": others than chronex can feed the time daemon through it\n"
                             : "")
        << c.name;
  }
}

TEST(ShmRefclock, LeavesASegmentOfAnotherSizeAloneAndSaysSo) {
  FreeShmUnit unit;
  const int id = shmget(unit.key(), 48, IPC_CREAT | IPC_EXCL | 0600);
  ASSERT_GE(id, 0);
  ShmRefclock feed(unit.unit());
  const Status refused = feed.send(kEarly);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().why, "shm:" + std::to_string(unit.unit()) +
                                       ": the segment is 48 bytes, not the 96 of a clock's record");
  shmid_ds status{};
  ASSERT_EQ(shmctl(id, IPC_STAT, &status), 0);
  EXPECT_EQ(status.shm_segsz, 48u);
  EXPECT_EQ(shmget(unit.key(), 0, 0), id);
}

}  // namespace
}  // namespace chronex
