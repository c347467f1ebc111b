#include "platform/device_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/test_files.h"

namespace chronex {
namespace {

std::string pid_text(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

// A PID that no process has: a child that has ended and been reaped.
pid_t gone_pid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(DeviceLock, NamesTheFileAfterTheDevice) {
  const struct {
    const char* device;
    const char* name;
  } cases[] = {{"/dev/ttyS0", "LCK..ttyS0"},
               {"/dev/pts/3", "LCK..pts_3"},
               {"/dev/serial/by-id/usb-x", "LCK..serial_by-id_usb-x"},
               {"/tmp/lines/com1", "LCK..com1"}};
  for (const auto& c : cases) {
    EXPECT_EQ(DeviceLock("/run/lock", c.device).path(), std::string("/run/lock/") + c.name);
  }
}

// Taken: the PID as ten characters right-aligned and a line feed, and
// nothing else left in the folder; released: gone.
TEST(DeviceLock, HoldsOurPidUntilReleased) {
  ScratchFolder folder;
  const std::string dir = folder.file("");
  DeviceLock lock(dir, "/dev/ttyS0");
  ASSERT_EQ(lock.take(), DeviceLock::Result::kTaken);
  EXPECT_EQ(read_file(lock.path()), pid_text(getpid()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  lock.release();
  EXPECT_FALSE(std::filesystem::exists(lock.path()));
}

TEST(DeviceLock, ALiveHolderKeepsItAndAStaleLockIsTakenOver) {
  ScratchFolder folder;
  const std::string path = folder.file("LCK..ttyS0");
  const struct {
    const char* name;
    std::string content;
    DeviceLock::Result result;
    pid_t holder;
  } cases[] = {
      {"Live", pid_text(1), DeviceLock::Result::kHeld, 1},
      // The same written by another program: a bare number.
      {"LiveUnpadded", "1\n", DeviceLock::Result::kHeld, 1},
      {"Gone", pid_text(gone_pid()), DeviceLock::Result::kTaken, 0},
      {"Garbage", "not a pid\n", DeviceLock::Result::kTaken, 0},
      {"Empty", "", DeviceLock::Result::kTaken, 0},
  };
  for (const auto& c : cases) {
    write_file(path, c.content);
    {
      DeviceLock lock(folder.file(""), "/dev/ttyS0");
      EXPECT_EQ(lock.take(), c.result) << c.name;
      if (c.result == DeviceLock::Result::kHeld) {
        EXPECT_EQ(lock.holder(), c.holder) << c.name;
      }
      EXPECT_EQ(read_file(path),
                c.result == DeviceLock::Result::kHeld ? c.content : pid_text(getpid()))
          << c.name;
    }
    // Dropped: ours is removed, another's stays.
    EXPECT_EQ(std::filesystem::exists(path), c.result == DeviceLock::Result::kHeld) << c.name;
  }
}

// A lock file that another process put in place of ours meanwhile is not
// removed on release.
TEST(DeviceLock, ReleaseLeavesAnotherProcesssFile) {
  ScratchFolder folder;
  DeviceLock lock(folder.file(""), "/dev/ttyS1");
  ASSERT_EQ(lock.take(), DeviceLock::Result::kTaken);
  write_file(lock.path(), pid_text(1));
  lock.release();
  EXPECT_EQ(read_file(lock.path()), pid_text(1));
}

TEST(DeviceLock, AMissingFolderIsReported) {
  ScratchFolder folder;
  DeviceLock lock(folder.file("no-such-folder"), "/dev/ttyS0");
  EXPECT_EQ(lock.take(), DeviceLock::Result::kNoFolder);
  EXPECT_FALSE(lock.error().empty());
}

}  // namespace
}  // namespace chronex
