/*
 * Runs the file handling on real files, links and FIFOs, each test in a scratch folder of its own.
 * The tests follow a replacement from the link walk to the final rename, with the opening and
 * reading of files between them. Tables of cases pin both the errno and the words of a failure,
 * since callers may use either.
 */
#include "common/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

namespace fs = std::filesystem;

// A chain of `links` links from "l0" to "end" in `folder`, each relative.
void make_chain(const ScratchFolder& folder, int links) {
  // With `links` at 2 this makes l0 to l1 and l1 to "end"; "end" itself is not created.
  for (int i = 0; i < links; ++i) {
    const std::string next = i + 1 == links ? "end" : "l" + std::to_string(i + 1);
    fs::create_symlink(next, folder.file("l" + std::to_string(i)));
  }
}

TEST(LinkDestination, FollowsEachLinkFromItsOwnFolder) {
  ScratchFolder folder;
  fs::create_directories(folder.file("site"));
  // The target "settings" counts from "site", where the link lies, so the walk from "cfg" must end
  // at "site/settings" and not at a "settings" beside "cfg".
  fs::create_symlink("settings", folder.file("site/hop"));
  fs::create_symlink("site/hop", folder.file("cfg"));
  Result<std::string> destination = link_destination(folder.file("cfg"));
  ASSERT_TRUE(destination.ok());
  EXPECT_EQ(*destination, folder.file("site/settings"));  // whether or not it is there
  // Nothing named "plain" exists, so the first lstat fails and the path comes back unchanged.
  destination = link_destination(folder.file("plain"));
  ASSERT_TRUE(destination.ok());
  EXPECT_EQ(*destination, folder.file("plain"));
  // An absolute target takes the place of the whole path, not just of its last part.
  fs::create_symlink(folder.file("abs"), folder.file("to_abs"));
  destination = link_destination(folder.file("to_abs"));
  ASSERT_TRUE(destination.ok());
  EXPECT_EQ(*destination, folder.file("abs"));
}

TEST(LinkDestination, AsManyLinksAsTheKernelFollowsAndNoMore) {
  {
    ScratchFolder folder;
    // Exactly the limit: the 40th link leads to "end", which is still missing, and that ends the
    // walk without a failure.
    make_chain(folder, kMostLinks);
    const Result<std::string> destination = link_destination(folder.file("l0"));
    ASSERT_TRUE(destination.ok());
    EXPECT_EQ(*destination, folder.file("end"));
    write_file(folder.file("end"), "x");
    EXPECT_EQ(read_file(folder.file("l0")), "x");  // the kernel follows them too
  }
  {
    ScratchFolder folder;
    // One link more: after 40 are followed, "l40" is still a link, which gives ELOOP.
    make_chain(folder, kMostLinks + 1);
    const Result<std::string> destination = link_destination(folder.file("l0"));
    EXPECT_FALSE(destination.ok());
    EXPECT_EQ(destination.failure().error, ELOOP);
  }
  ScratchFolder folder;
  // A link to itself never leads to a file, so only the count of links ends the walk.
  fs::create_symlink("loop", folder.file("loop"));
  const Result<std::string> destination = link_destination(folder.file("loop"));
  EXPECT_FALSE(destination.ok());
  EXPECT_EQ(destination.failure().error, ELOOP);
}

TEST(OpenWithoutBlocking, AFifoOpensAtOnceAndSaysWhatItIs) {
  ScratchFolder folder;
  ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
  // No process has the FIFO open for writing, so without O_NONBLOCK this open would wait and the
  // test would hang.
  const Result<OpenedFile> opened = open_without_blocking(folder.file("fifo"), O_RDONLY);
  ASSERT_TRUE(opened.ok());
  const UniqueFd& fd = opened->fd;
  ASSERT_TRUE(fd.valid());
  EXPECT_TRUE(S_ISFIFO(opened->status.st_mode));
  EXPECT_EQ(not_regular_file(opened->status.st_mode), "a FIFO, not a regular file");
  EXPECT_NE(fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
  clear_nonblocking(fd.get());
  EXPECT_EQ(fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
  const Result<OpenedFile> none = open_without_blocking(folder.file("none"), O_RDONLY);
  EXPECT_FALSE(none.ok());
  EXPECT_EQ(none.failure().error, ENOENT);
}

TEST(ReadRegularFile, ReadsAWholeFileAndRefusesWhatCouldHoldTheReaderUp) {
  ScratchFolder folder;
  ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
  fs::create_directories(folder.file("dir"));
  // More than one read's worth, so that the reading goes on to the end.
  const std::string text(100'000, 'x');
  write_file(folder.file("file"), text);
  const Result<std::string> whole = read_regular_file(folder.file("file"));
  ASSERT_TRUE(whole.ok()) << whole.failure().why;
  EXPECT_EQ(*whole, text);
  // The limit itself is allowed: 100,000 bytes pass with `most` at 100,000, while the table's
  // 99,999 refuses the same file.
  EXPECT_TRUE(read_regular_file(folder.file("file"), text.size()).ok());
  // The FIFO and the folder both open for reading, so their EINVAL comes from the check of the
  // kind; ENOENT comes from the open itself.
  const struct {
    const char* name;
    size_t most;
    int error;
    const char* why;
  } cases[] = {
      {"fifo", SIZE_MAX, EINVAL, "a FIFO, not a regular file"},
      {"dir", SIZE_MAX, EINVAL, "a folder, not a regular file"},
      {"none", SIZE_MAX, ENOENT, "No such file or directory"},
      {"file", 99'999, EFBIG, "it is far too large"},
  };
  for (const auto& c : cases) {
    const Result<std::string> read = read_regular_file(folder.file(c.name), c.most);
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_EQ(read.failure().error, c.error) << c.name;
    EXPECT_EQ(read.failure().why, c.why) << c.name;
  }
}

TEST(OpenRegularFile, RefusesWhatHoldsNoSettingsOrLog) {
  ScratchFolder folder;
  ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
  fs::create_directories(folder.file("dir"));
  const struct {
    const char* name;
    const char* mode;
    int error;
    const char* why;
  } cases[] = {
      {"fifo", "r", EINVAL, "a FIFO, not a regular file"},
      {"fifo", "a", EINVAL, "a FIFO, not a regular file"},
      {"dir", "r", EINVAL, "a folder, not a regular file"},
      {"dir", "a", EISDIR, "Is a directory"},  // the open itself refuses it
  };
  // The FIFO is refused in two ways with one result: for "r" it opens and its status shows the
  // kind, for "a" the open fails with ENXIO and the name is looked up. A folder opened for "a"
  // keeps its EISDIR, as only ENXIO leads to that lookup.
  for (const auto& c : cases) {
    const Result<UniqueFile> file = open_regular_file(folder.file(c.name).c_str(), c.mode);
    ASSERT_FALSE(file.ok()) << c.name;
    EXPECT_EQ(file.failure().error, c.error) << c.name << c.mode;
    EXPECT_EQ(file.failure().why, c.why) << c.name << c.mode;
  }
  // "log" does not exist yet; mode "a" creates it.
  const Result<UniqueFile> log = open_regular_file(folder.file("log").c_str(), "a");
  ASSERT_TRUE(log.ok());
  EXPECT_NE(*log, nullptr);
  // A device is no regular file either, but it is let through.
  const Result<UniqueFile> null_device = open_regular_file("/dev/null", "r");
  ASSERT_TRUE(null_device.ok());
  EXPECT_NE(*null_device, nullptr);
  const Result<UniqueFile> none = open_regular_file(folder.file("none").c_str(), "r");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.failure().why, "No such file or directory");
}

TEST(ReplaceBy, TheNewFileTakesTheOldOnesPlaceOrGoes) {
  ScratchFolder folder;
  write_file(folder.file("target"), "old");
  std::string fresh;
  {
    // The inner block ends the life of `made`, and of the descriptor it owns, before the rename;
    // only the path is kept.
    const Result<NewFile> made = create_beside(folder.file("target"), ".new.");
    ASSERT_TRUE(made.ok());
    ASSERT_TRUE(made->fd.valid());
    ASSERT_EQ(write(made->fd.get(), "new", 3), 3);
    fresh = made->path;
  }
  // The name is the target, the infix and six random characters.
  EXPECT_EQ(fresh.size(), folder.file("target.new.").size() + 6);
  // A search from position 0 backwards can match only at the start, so this tests the prefix.
  EXPECT_EQ(fresh.rfind(folder.file("target.new."), 0), 0u);
  EXPECT_TRUE(replace_by(fresh, folder.file("target")).ok());
  EXPECT_EQ(read_file(folder.file("target")), "new");
  EXPECT_FALSE(fs::exists(fresh));

  // A folder in the target's place cannot be renamed over: the new file goes.
  fs::create_directories(folder.file("dir/inside"));
  const Result<NewFile> beside_dir = create_beside(folder.file("dir"), ".");
  ASSERT_TRUE(beside_dir.ok());
  ASSERT_TRUE(beside_dir->fd.valid());
  fresh = beside_dir->path;
  const Status replaced = replace_by(fresh, folder.file("dir"));
  EXPECT_FALSE(replaced.ok());
  // The errno is the rename's, though an unlink came after it.
  EXPECT_EQ(replaced.failure().error, EISDIR);
  EXPECT_FALSE(fs::exists(fresh));
  // The folder in the target's place keeps its contents.
  EXPECT_TRUE(fs::is_directory(folder.file("dir/inside")));
}

}  // namespace
}  // namespace chronex
