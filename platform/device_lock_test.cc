#include "platform/device_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "testsupport/pty.h"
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

// Every name a program given one of the device's paths looks at: minicom's
// and cu's for the path given and for the device's own path, and
// liblockdev's by device number.
TEST(DeviceLock, NamesTheFilesAfterEveryPathAndTheDeviceNumber) {
  ScratchFolder folder;
  const Pty pty;
  struct stat device {};
  ASSERT_EQ(stat(pty.slave_path().c_str(), &device), 0);
  char number[32];
  std::snprintf(number, sizeof number, "LCK.%03u.%03u", major(device.st_rdev),
                minor(device.st_rdev));
  const std::string pts = pty.slave_path().substr(std::string("/dev/pts/").size());
  std::filesystem::create_symlink(pty.slave_path(), folder.file("modem"));
  std::filesystem::create_symlink(folder.file("modem"), folder.file("modem2"));
  using Names = std::vector<std::string>;
  const struct {
    std::string device;
    Names names;
  } cases[] = {
      {pty.slave_path(), {"LCK..pts_" + pts, "LCK.." + pts, number}},
      {folder.file("modem"), {"LCK..modem", "LCK..pts_" + pts, "LCK.." + pts, number}},
      {folder.file("modem2"), {"LCK..modem2", "LCK..pts_" + pts, "LCK.." + pts, number}},
      // Paths that lead nowhere keep the names of the path.
      {"/dev/serial/by-id/usb-x", {"LCK..serial_by-id_usb-x", "LCK..usb-x"}},
      {folder.file("no-such-device"), {"LCK..no-such-device"}},
  };
  for (const auto& c : cases) EXPECT_EQ(lock_file_names(c.device), c.names) << c.device;
  EXPECT_EQ(DeviceLock("/run/lock", "LCK..ttyS0").path(), "/run/lock/LCK..ttyS0");
}

// A device reached by a link is locked under all its names at once, and a
// live lock under any one of them keeps it: then none of ours is left.
TEST(DeviceLock, EveryNameIsTakenAndAnyHeldOneKeepsTheDevice) {
  ScratchFolder folder;
  const Pty pty;
  std::filesystem::create_symlink(pty.slave_path(), folder.file("modem"));
  const std::string locks = folder.file("locks");
  std::filesystem::create_directory(locks);
  const std::vector<std::string> names = lock_file_names(folder.file("modem"));
  ASSERT_EQ(names.size(), 4u);
  {
    DeviceLocks all(locks, folder.file("modem"));
    ASSERT_EQ(all.take(), DeviceLock::Result::kTaken);
    for (const std::string& name : names) {
      EXPECT_EQ(read_file(locks + "/" + name), pid_text(getpid())) << name;
    }
    EXPECT_EQ(all.lost(), std::nullopt);
    // Another process takes one of them over: the device is no longer ours.
    write_file(locks + "/" + names[2], pid_text(1));
    const std::optional<LostLock> lost = all.lost();
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->why, DeviceLock::kLostToAnother);
    EXPECT_EQ(lost->path, locks + "/" + names[2]);
  }
  // Released: ours went, the other's stayed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locks), {}), 1);
  for (const std::string& held : names) {
    for (const std::string& name : names) unlink((locks + "/" + name).c_str());
    write_file(locks + "/" + held, pid_text(1));
    DeviceLocks all(locks, folder.file("modem"));
    EXPECT_EQ(all.take(), DeviceLock::Result::kHeld) << held;
    EXPECT_EQ(all.failed().path(), locks + "/" + held);
    EXPECT_EQ(all.failed().holder(), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locks), {}), 1) << held;
  }
}

// Taken: the PID as ten characters right-aligned and a line feed, and
// nothing else left in the folder; released: gone.
TEST(DeviceLock, HoldsOurPidUntilReleased) {
  ScratchFolder folder;
  const std::string dir = folder.file("");
  DeviceLock lock(dir, "LCK..ttyS0");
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
      DeviceLock lock(folder.file(""), "LCK..ttyS0");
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
  DeviceLock lock(folder.file(""), "LCK..ttyS1");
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
    DeviceLock lock(folder.file(""), "LCK..ttyS0");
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
  DeviceLock lock(folder.file(""), "LCK..ttyS0");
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
  DeviceLock lock(folder.file(""), "LCK..ttyS0");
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
  DeviceLock lock(folder.file("no-such-folder"), "LCK..ttyS0");
  EXPECT_EQ(lock.take(), DeviceLock::Result::kNoFolder);
  EXPECT_FALSE(lock.error().empty());
  DeviceLocks all(folder.file("no-such-folder"), "/dev/serial/by-id/usb-x");
  EXPECT_EQ(all.take(), DeviceLock::Result::kNoFolder);
  EXPECT_EQ(all.failed().path(), folder.file("no-such-folder") + "/LCK..serial_by-id_usb-x");
}

}  // namespace
}  // namespace chronex
