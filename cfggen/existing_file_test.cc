// An existing chronex.cfg: continue and overwrite it, stop, or rename it to
// config.old, which never replaces a config.old that is already there.
#include "cfggen/existing_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cfggen/config_file.h"
#include "testsupport/chroncfg_output.h"
#include "testsupport/chroncfg_runs.h"

namespace chronex::cfggen {
namespace {

using namespace expected;

const std::string kOldFile = "T 1 555 0100\r\n2ehnsn\r\ne\r\n1\r\n1";
const std::string kEarlierFile = "Manual Dialing\r\n1bhnsn\r\nz\r\n0\r\n0";

const std::string kManualAnswers = "M\n1\nb\nh\nn\ns\nn\nz\nn\nn\n";
const std::string kManualQuestions =
    kAsk1a + kAsk2a + kAsk2b + kAsk2c + kAsk2d + kAsk2e + kAsk2f + kAsk3 + kAsk4 + kAsk5;
const std::string kManualFile = "Manual Dialing\r\n1bhnsn\r\nz\r\n0\r\n0";

struct Case {
  const char* name;
  std::string old_config;  // config.old before the run, "<absent>" for none
  std::string input;
  int status;
  std::string output;
  std::string config_after;
  std::string old_config_after;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ExistingFile : public InScratchFolder, public ::testing::WithParamInterface<Case> {};

TEST_P(ExistingFile, IsSettledBeforeTheQuestions) {
  const Case& c = GetParam();
  write_file("chronex.cfg", kOldFile);
  if (c.old_config != "<absent>") {
    write_file("config.old", c.old_config);
  }
  const RunResult result = run_with_input(c.input);
  EXPECT_EQ(result.out, c.output);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(file_bytes("chronex.cfg"), c.config_after);
  EXPECT_EQ(file_bytes("config.old"), c.old_config_after);
  EXPECT_EQ(leftover_files(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Chroncfg, ExistingFile,
    ::testing::Values(
        Case{"ContinueOverwrites", "<absent>", "C\n" + kManualAnswers, 0,
             kBanner + kAskExistingFile + kManualQuestions, kManualFile, "<absent>"},
        Case{"StopWritesNothing", "<absent>", "s\n", 1, kBanner + kAskExistingFile, kOldFile,
             "<absent>"},
        Case{"RenameKeepsTheOldFile", "<absent>", "r\n" + kManualAnswers, 0,
             kBanner + kAskExistingFile + kManualQuestions, kManualFile, kOldFile},
        Case{"RenameNeverReplacesConfigOld", kEarlierFile, "R\n" + kManualAnswers, 1,
             kBanner + kAskExistingFile + "\n attempt to rename failed\n\n", kOldFile,
             kEarlierFile},
        Case{"HelpAndRefusalAskAgain", "<absent>", "?\nx\nContinue\n" + kManualAnswers, 0,
             kBanner + kAskExistingFile + kHelpTextExistingFile + kAskExistingFile + refused('x') +
                 kAskExistingFile + kManualQuestions,
             kManualFile, "<absent>"},
        Case{"EndOfInputLeavesTheFile", "<absent>", "", 1, kBanner + kAskExistingFile + kEndOfInput,
             kOldFile, "<absent>"},
        // The old file is replaced, or renamed, only once the
        // new one is complete: a dialogue cut short keeps it.
        Case{"ContinueThenEndOfInputKeepsTheFile", "<absent>", "C\nM\n1\n", 1,
             kBanner + kAskExistingFile + kAsk1a + kAsk2a + kAsk2b + kEndOfInput, kOldFile,
             "<absent>"},
        Case{"RenameThenEndOfInputKeepsTheFile", "<absent>", "R\nM\n1\nb\n", 1,
             kBanner + kAskExistingFile + kAsk1a + kAsk2a + kAsk2b + kAsk2c + kEndOfInput, kOldFile,
             "<absent>"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// A chronex.cfg that is a FIFO is there like any file: the question is asked
// at once, and overwriting puts a plain file in its place.
TEST_F(InScratchFolder, FifoIsAskedAboutAndReplaced) {
  ASSERT_EQ(mkfifo("chronex.cfg", 0644), 0);
  const RunResult result = run_with_input("C\n" + kManualAnswers);
  EXPECT_EQ(result.out, kBanner + kAskExistingFile + kManualQuestions);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(file_bytes("chronex.cfg"), kManualFile);
}

// A chronex.cfg that is a symbolic link to a file kept elsewhere: overwriting
// replaces that file and keeps the link; keeping the old file gives the link
// the name config.old, so it still leads to the old settings.
TEST_F(InScratchFolder, LinkedFileIsReplacedWhereItLies) {
  namespace fs = std::filesystem;
  fs::create_directory("site");
  write_file("site/settings", kOldFile);
  fs::create_symlink("site/settings", "chronex.cfg");
  ASSERT_EQ(run_with_input("C\n" + kManualAnswers).status, 0);
  EXPECT_TRUE(fs::is_symlink("chronex.cfg"));
  EXPECT_EQ(file_bytes("site/settings"), kManualFile);
  EXPECT_EQ(leftover_files(), "site ");
  EXPECT_EQ(std::distance(fs::directory_iterator("site"), fs::directory_iterator()), 1);

  write_file("site/settings", kOldFile);
  ASSERT_EQ(run_with_input("R\n" + kManualAnswers).status, 0);
  EXPECT_FALSE(fs::is_symlink("chronex.cfg"));
  EXPECT_TRUE(fs::is_symlink("config.old"));
  EXPECT_EQ(file_bytes("chronex.cfg"), kManualFile);
  EXPECT_EQ(file_bytes("config.old"), kOldFile);
}

// A link whose file is not there yet: the file is made where the link leads,
// through any chain of links, and the links stay. Where it cannot be made
// (its folder is missing, or the links go round), chroncfg stops as an open
// that fails, and nothing changes.
TEST_F(InScratchFolder, DanglingLinkGetsItsFileOrStopsAsWritten) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link, where it leads
    const char* made;  // the file written; nullptr: none, status 3
  } cases[] = {
      {"to a missing file", {{"chronex.cfg", "site/settings"}}, "site/settings"},
      {"through a chain", {{"chronex.cfg", "hop"}, {"hop", "site/settings"}}, "site/settings"},
      {"from inside the folder it names",
       {{"chronex.cfg", "site/hop"}, {"site/hop", "settings"}},
       "site/settings"},
      {"into a missing folder", {{"chronex.cfg", "gone/settings"}}, nullptr},
      {"round in a circle", {{"chronex.cfg", "hop"}, {"hop", "chronex.cfg"}}, nullptr},
  };
  for (const auto& c : cases) {
    fs::remove_all("site");
    fs::create_directory("site");
    for (const auto& [link, to] : c.links) {
      fs::remove(link);
      fs::create_symlink(to, link);
    }
    const RunResult result = run_with_input(kManualAnswers);
    EXPECT_EQ(result.status, c.made != nullptr ? 0 : 3) << c.name;
    for (const auto& [link, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(link)) << c.name << ": " << link;
      EXPECT_EQ(fs::read_symlink(link), to) << c.name;
    }
    if (c.made != nullptr) {
      EXPECT_EQ(file_bytes(c.made), kManualFile) << c.name;
    } else {
      const std::string failed = "\n open for write failed.\n\n";
      EXPECT_EQ(result.out.substr(result.out.size() - failed.size()), failed) << c.name;
      EXPECT_TRUE(fs::is_empty("site")) << c.name;
    }
    for (const auto& [link, to] : c.links) fs::remove(link);
  }
}

// The user nobody: another user, for links and files that are not ours.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

mode_t mode_of(const char* path) {
  struct stat status {};
  return lstat(path, &status) == 0 ? status.st_mode & 07777 : 0;
}

// In a sticky folder that everyone may write to (as /tmp), a chronex.cfg
// that is a link of another user's is not followed, as the kernel's
// fs.protected_symlinks does not follow it: the file it leads to stays as it
// was, and standard error says why. A link of the folder's owner, or of our
// own, and any link in a folder that is not both sticky and open to all,
// is followed as before.
TEST_F(InScratchFolder, ALinkTheKernelWouldNotFollowIsRefused) {
  namespace fs = std::filesystem;
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to lay links of other users";
  const struct {
    const char* name;
    mode_t folder_mode;
    uid_t folder_owner;
    uid_t link_owner;
    bool followed;
  } cases[] = {
      {"another user's link in a sticky folder open to all", 01777, 0, kNobody, false},
      {"the folder owner's link there", 01777, kNobody, kNobody, true},
      {"our own link there", 01777, kNobody, 0, true},
      {"another user's link in a folder that is not sticky", 0777, 0, kNobody, true},
      {"another user's link in a sticky folder others cannot write", 01755, 0, kNobody, true},
  };
  for (const auto& c : cases) {
    fs::create_directory("open");
    fs::create_directory("private");
    ASSERT_EQ(chmod("private", 0700), 0);
    write_file("private/victim", kOldFile);
    ASSERT_EQ(chmod("private/victim", 0600), 0);
    fs::create_symlink("../private/victim", "open/chronex.cfg");
    ASSERT_EQ(lchown("open/chronex.cfg", c.link_owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chown("open", c.folder_owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod("open", c.folder_mode), 0);
    ASSERT_EQ(chdir("open"), 0);
    const RunResult result = run_with_input("C\n" + kManualAnswers);
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_TRUE(fs::is_symlink("open/chronex.cfg")) << c.name;
    if (c.followed) {
      EXPECT_EQ(result.status, 0) << c.name << result.err;
      EXPECT_EQ(file_bytes("private/victim"), kManualFile) << c.name;
    } else {
      EXPECT_EQ(result.status, 3) << c.name;
      const std::string failed = "\n open for write failed.\n\n";
      EXPECT_EQ(result.out.substr(result.out.size() - failed.size()), failed) << c.name;
      EXPECT_EQ(result.err.rfind("chroncfg: will not replace the file chronex.cfg leads to: "
                                 "chronex.cfg is a symbolic link of the user nobody in .,",
                                 0),
                0u)
          << result.err;
      EXPECT_EQ(file_bytes("private/victim"), kOldFile) << c.name;
      EXPECT_EQ(mode_of("private/victim"), 0600u) << c.name;
      EXPECT_EQ(std::distance(fs::directory_iterator("open"), fs::directory_iterator()), 1)
          << c.name;
    }
    ASSERT_EQ(chmod("open", 0700), 0);
    fs::remove_all("open");
    fs::remove_all("private");
  }
}

// The new chronex.cfg has the old one's permissions, owner and group (the
// dial text may hold an accounting code that only they may read), also
// through a link; a new file where there was none gets the umask's.
TEST_F(InScratchFolder, TheNewFileKeepsTheOldOnesModeOwnerAndGroup) {
  namespace fs = std::filesystem;
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
  const struct {
    const char* name;
    mode_t mode;
    uid_t owner;
    gid_t group;
    bool linked;  // chronex.cfg is a link to site/settings
  } cases[] = {
      {"rw-r----- nobody:nogroup", 0640, kNobody, kNogroup, false},
      {"rw------- root:nogroup", 0600, 0, kNogroup, false},
      {"rw-rw-r-- nobody:root", 0664, kNobody, 0, false},
      {"through a link", 0640, kNobody, kNogroup, true},
  };
  for (const auto& c : cases) {
    fs::create_directory("site");
    const char* file = c.linked ? "site/settings" : "chronex.cfg";
    write_file(file, kOldFile);
    if (c.linked) fs::create_symlink("site/settings", "chronex.cfg");
    ASSERT_EQ(chown(file, c.owner, c.group), 0);
    ASSERT_EQ(chmod(file, c.mode), 0);
    const RunResult result = run_with_input("C\n" + kManualAnswers);
    EXPECT_EQ(result.status, 0) << c.name << result.err;
    EXPECT_EQ(result.err, "") << c.name;
    EXPECT_EQ(file_bytes(file), kManualFile) << c.name;
    struct stat after {};
    ASSERT_EQ(stat(file, &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(after.st_uid, c.owner) << c.name;
    EXPECT_EQ(after.st_gid, c.group) << c.name;
    fs::remove("chronex.cfg");
    fs::remove_all("site");
  }
  const mode_t mask = umask(022);
  EXPECT_EQ(run_with_input(kManualAnswers).status, 0);
  EXPECT_EQ(mode_of("chronex.cfg"), 0644u);
  umask(mask);
}

// A chronex.cfg with other names (hard links) is replaced under its own name
// only, as every file is, never written in place, since the other name may
// be anyone's; the other name keeps the old settings, and chroncfg says so.
TEST_F(InScratchFolder, AHardLinkKeepsTheOldSettingsAndIsNamed) {
  write_file("chronex.cfg", kOldFile);
  ASSERT_EQ(link("chronex.cfg", "other"), 0);
  const RunResult result = run_with_input("C\n" + kManualAnswers);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(file_bytes("chronex.cfg"), kManualFile);
  EXPECT_EQ(file_bytes("other"), kOldFile);
  EXPECT_EQ(result.err,
            "chroncfg: chronex.cfg had 1 other name (hard links), which keep the old settings: "
            "the new file took the place of this name only\n");
}

// The new file has no name while the dialogue runs; only where the file
// system cannot make such a file does it get one, which a caught signal,
// SIGPIPE included, removes.
TEST_F(InScratchFolder, TheNewFileHasNoNameUntilItIsInPlace) {
  namespace fs = std::filesystem;
  write_file("chronex.cfg", kOldFile);
  {
    Result<ConfigFile> opened = open_new_file("chronex.cfg", true);
    ASSERT_TRUE(opened.ok()) << opened.failure().why;
    ConfigFile file = std::move(opened).value();
    ASSERT_NE(file.stream(), nullptr);
    EXPECT_EQ(file.path(), "");
    EXPECT_EQ(leftover_files(), "");
    ASSERT_TRUE(file.write_and_close("new").ok());
    EXPECT_EQ(leftover_files(), "");
    ASSERT_TRUE(file.put_in_place().ok());
  }
  EXPECT_EQ(file_bytes("chronex.cfg"), "new");
  EXPECT_EQ(leftover_files(), "");

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    remove_unfinished_file_on_signals();
    Result<ConfigFile> opened = open_new_file("chronex.cfg", false);
    if (!opened.ok()) _exit(1);
    ConfigFile named = std::move(opened).value();
    if (named.path().rfind("chronex.cfg.", 0) != 0 || !fs::exists(named.path())) _exit(1);
    raise(SIGPIPE);
    _exit(2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  EXPECT_EQ(leftover_files(), "");
  EXPECT_EQ(file_bytes("chronex.cfg"), "new");
}

TEST_F(InScratchFolder, ARenameRefusedForAnExistingConfigOldSaysWhy) {
  write_file("chronex.cfg", kOldFile);
  write_file("config.old", kEarlierFile);
  const RunResult result = run_with_input("R\n" + kManualAnswers);
  EXPECT_EQ(result.err, "chroncfg: cannot rename chronex.cfg to config.old: File exists\n");
  EXPECT_EQ(result.status, 1);
}

}  // namespace
}  // namespace chronex::cfggen
