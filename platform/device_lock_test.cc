#include "platform/device_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "testsupport/scratch_folder.h"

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

// Whatever is no regular file is not ours to judge: refused at once (a FIFO
// must not block, a terminal must not become ours) and left where it is.
TEST(DeviceLock, WhatIsNoRegularFileIsRefusedAndLeftAlone) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    std::function<void(const std::string& path, ScratchFolder&)> lay;
    const char* error;
  } cases[] = {
      {"Fifo", [](const std::string& p, ScratchFolder&) { mkfifo(p.c_str(), 0644); },
       "a FIFO, not a regular file"},
      {"LinkToAFifo",
       [](const std::string& p, ScratchFolder& f) {
         mkfifo(f.file("fifo").c_str(), 0644);
         fs::create_symlink(f.file("fifo"), p);
       },
       "a symbolic link, not a regular file"},
      {"LinkToATerminal",
       [](const std::string& p, ScratchFolder&) { fs::create_symlink("/dev/tty", p); },
       "a symbolic link, not a regular file"},
      // Even when what it names would be stale: a link is never followed.
      {"LinkToAStaleLock",
       [](const std::string& p, ScratchFolder& f) {
         write_file(f.file("victim"), pid_text(gone_pid()));
         fs::create_symlink(f.file("victim"), p);
       },
       "a symbolic link, not a regular file"},
      {"Folder", [](const std::string& p, ScratchFolder&) { fs::create_directory(p); },
       "a folder, not a regular file"},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    DeviceLock lock(folder.file(""), "/dev/ttyS0");
    c.lay(lock.path(), folder);
    const auto before = fs::symlink_status(lock.path()).type();
    EXPECT_EQ(lock.take(), DeviceLock::Result::kRefused) << c.name;
    EXPECT_EQ(lock.error(), c.error) << c.name;
    EXPECT_EQ(fs::symlink_status(lock.path()).type(), before) << c.name;
    if (fs::exists(folder.file("victim"))) {
      EXPECT_EQ(read_file(folder.file("victim")).size(), 11u);
    }
  }
}

// Between the judgement that a lock is stale and its removal, another
// process removes it and links its own fresh lock: that one stays, and is
// seen as held.
TEST(DeviceLock, OnlyTheFileJudgedStaleIsRemoved) {
  ScratchFolder folder;
  DeviceLock lock(folder.file(""), "/dev/ttyS0");
  write_file(lock.path(), pid_text(gone_pid()));
  lock.judged_stale = [&] {
    unlink(lock.path().c_str());
    write_file(folder.file("fresh"), pid_text(1));
    ASSERT_EQ(link(folder.file("fresh").c_str(), lock.path().c_str()), 0);
    unlink(folder.file("fresh").c_str());
  };
  EXPECT_EQ(lock.take(), DeviceLock::Result::kHeld);
  EXPECT_EQ(lock.holder(), 1);
  EXPECT_EQ(read_file(lock.path()), pid_text(1));
  // Nothing of ours is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("")), {}), 1);
}

// The lock file taken is ours only while it is the very file we made with
// our PID; release leaves any other alone.
TEST(DeviceLock, StillOursOnlyWhileTheSameFileHoldsOurPid) {
  ScratchFolder folder;
  DeviceLock lock(folder.file(""), "/dev/ttyS0");
  ASSERT_EQ(lock.take(), DeviceLock::Result::kTaken);
  EXPECT_TRUE(lock.still_ours());
  // Replaced by another process's complete lock, renamed over ours.
  write_file(folder.file("other"), pid_text(getpid()));
  ASSERT_EQ(rename(folder.file("other").c_str(), lock.path().c_str()), 0);
  EXPECT_FALSE(lock.still_ours());
  lock.release();
  EXPECT_TRUE(std::filesystem::exists(lock.path()));
}

TEST(DeviceLock, AnEmptyLockFolderVariableIsUnset) {
  const char* saved = std::getenv("CHRONEX_LOCKDIR");
  const std::string kept = saved != nullptr ? saved : "";
  unsetenv("CHRONEX_LOCKDIR");
  const std::string unset = lock_folder_from_environment();
  setenv("CHRONEX_LOCKDIR", "", 1);
  const std::string empty = lock_folder_from_environment();
  setenv("CHRONEX_LOCKDIR", "/tmp/locks", 1);
  const std::string given = lock_folder_from_environment();
  if (saved != nullptr) {
    setenv("CHRONEX_LOCKDIR", kept.c_str(), 1);
  } else {
    unsetenv("CHRONEX_LOCKDIR");
  }
  EXPECT_EQ(empty, unset);
  EXPECT_TRUE(empty == "/run/lock" || empty == "/var/lock") << empty;
  EXPECT_EQ(given, "/tmp/locks");
}

TEST(DeviceLock, AMissingFolderIsReported) {
  ScratchFolder folder;
  DeviceLock lock(folder.file("no-such-folder"), "/dev/ttyS0");
  EXPECT_EQ(lock.take(), DeviceLock::Result::kNoFolder);
  EXPECT_FALSE(lock.error().empty());
}

}  // namespace
}  // namespace chronex
