// Whole dialogues of chroncfg from scripted answers: what it prints, byte for
// byte, the exit status and the file it leaves.
#include "cfggen/chroncfg.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "common/package_version.h"
#include "common/service.h"
#include "testsupport/chroncfg_output.h"
#include "testsupport/chroncfg_runs.h"

namespace chronex::cfggen {
namespace {

using namespace expected;

// The service's number as line 1 ends with it: " 555 0142".
const std::string kNumber =
    " " + std::string(service_number).substr(0, 3) + " " + std::string(service_number).substr(3);

const std::string kAsk2aTo5 =
    kAsk2a + kAsk2b + kAsk2c + kAsk2d + kAsk2e + kAsk2f + kAsk3 + kAsk4 + kAsk5;

// T, 9, n, no codes, then 1, B, h, n, s, n, m, y, n.
const std::string kToneNineInput = "T\n9\nn\n\n1\nB\nh\nn\ns\nn\nm\ny\nn\n";
const std::string kToneNineOutput = kBanner + kAsk1a + kAsk1b + kAsk1c + kAsk1d + kAsk2aTo5;
const std::string kToneNineFile = "T9, " + kNumber + "\r\n1bhnsn\r\nm\r\n1\r\n0";

// Each line ending in CR LF instead of LF.
std::string with_crlf(const std::string& text) {
  std::string crlf;
  for (const char c : text) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return crlf;
}

struct Dialogue {
  const char* name;
  std::string input;
  std::string output;
  std::string file;
};

void PrintTo(const Dialogue& d, std::ostream* os) { *os << d.name; }

class WholeDialogue : public InScratchFolder, public ::testing::WithParamInterface<Dialogue> {};

TEST_P(WholeDialogue, PrintsEveryTextAndWritesTheFile) {
  const Dialogue& d = GetParam();
  const RunResult result = run_with_input(d.input);
  EXPECT_EQ(result.out, d.output);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(file_bytes("chronex.cfg"), d.file);
  EXPECT_EQ(file_bytes("config.old"), "<absent>");
}

const std::string kPulseInput = "P\nn\n3\n1234\n2\nE\nH\nY\nS\ny\ne\nn\ny\n";
const std::string kPulseOutput = kBanner + kAsk1a + kAsk1b + kAsk1c + kAsk1d + kAsk2aTo5;
const std::string kPulseFile = "P 1" + area + kNumber + ",1234\r\n2eHYSa\r\ne\r\n0\r\n1";

const std::string kAsk2aTo2f = kAsk2a + kAsk2b + kAsk2c + kAsk2d + kAsk2e + kAsk2f;
const std::string kDialT9n = "T\n9\nn\n\n";
const std::string kOutputT9n = kBanner + kAsk1a + kAsk1b + kAsk1c + kAsk1d;

INSTANTIATE_TEST_SUITE_P(
    Chroncfg, WholeDialogue,
    ::testing::Values(
        Dialogue{"ToneWithOutsideLine", kToneNineInput, kToneNineOutput, kToneNineFile},
        // E is written as "e", the case of H, Y and S is kept.
        Dialogue{"PulseWithAreaCodeAndCodes", kPulseInput, kPulseOutput, kPulseFile},
        // A DOS text file of answers: no CR ends up in the codes or elsewhere.
        Dialogue{"AnswersWithCrLf", with_crlf(kPulseInput), kPulseOutput, kPulseFile},
        Dialogue{"ManualSkipsOneBToOneD", "M\n1\ne\nl\nN\nD\nN\nz\nY\nY\n",
                 kBanner + kAsk1a + kAsk2aTo5, "Manual Dialing\r\n1elNDn\r\nz\r\n1\r\n1"},
        // Only the first character of an answer line counts.
        Dialogue{"WholeWordsAnswered",
                 "Tone\nnone\n2 please\n\n2\nblind\nhigh\nyes\nset\nno\n"
                 "central\nnot\nyes\n",
                 kOutputT9n + kAsk2aTo5, "T " + area + kNumber + "\r\n2bhysn\r\nc\r\n0\r\n1"},
        Dialogue{"OtherLongDistanceAccessAsTyped",
                 "T\nn\no\n?10-288 \n\n1\nb\nh\nn\ns\nn\nm\ny\nn\n",
                 kBanner + kAsk1a + kAsk1b + kAsk1c + kAskOtherAccess + kAsk1d + kAsk2aTo5,
                 "T ?10-288 " + kNumber + "\r\n1bhnsn\r\nm\r\n1\r\n0"},
        // At 1d only a "?" in the first place asks for help.
        Dialogue{"AccountingCodesHelpThenCodes", "T\n9\nn\n?\n12?4\n1\nb\nh\nn\ns\nn\nm\ny\nn\n",
                 kOutputT9n + kHelpText1d + kAsk1d + kAsk2aTo5,
                 "T9, " + kNumber + ",12?4\r\n1bhnsn\r\nm\r\n1\r\n0"},
        // An offset beyond what the client reads is refused, not cut to
        // another one.
        Dialogue{"OffsetOutOfRangeAskedAgain",
                 kDialT9n + "1\nb\nh\nn\ns\nn\nn\n-1000\nn\n-10\ny\nn\n",
                 kOutputT9n + kAsk2aTo2f + kAsk3 + kAskOffset + kOutOfRange + kAsk3 + kAskOffset +
                     kAsk4 + kAsk5,
                 "T9, " + kNumber + "\r\n1bhnsn\r\n-10\r\n1\r\n0"},
        Dialogue{"OffsetNotNumericalAskedAgain",
                 kDialT9n + "1\nb\nh\nn\ns\nn\nn\n5.5\nN\n+1\ny\nn\n",
                 kOutputT9n + kAsk2aTo2f + kAsk3 + kAskOffset + kNotNumerical + kAsk3 + kAskOffset +
                     kAsk4 + kAsk5,
                 "T9, " + kNumber + "\r\n1bhnsn\r\n+1\r\n1\r\n0"},
        // A zero byte or another control character in typed dial text would
        // cut line 1 (and the number) short or reach the modem as a command.
        Dialogue{"ControlCharactersInDialTextAskedAgain",
                 std::string("T\n9\no\n12\0"
                             "3\no\n123\n4\x1b\n45\n1\nb\nh\nn\ns\nn\nm\ny\nn\n",
                             41),
                 kBanner + kAsk1a + kAsk1b + kAsk1c + kAskOtherAccess + kControlCharacters +
                     kAsk1c + kAskOtherAccess + kAsk1d + kControlCharacters + kAsk1d + kAsk2aTo5,
                 "T9, 123" + kNumber + ",45\r\n1bhnsn\r\nm\r\n1\r\n0"},
        // The eight-bit controls reach the modem too (0x9B is a terminal's
        // CSI).
        Dialogue{"EightBitControlsInDialTextAskedAgain",
                 "T\n9\no\n12\x9b"
                 "3\no\n123\n4\x80\n4\x9f\n45\n1\nb\nh\nn\ns\nn\nm\ny\nn\n",
                 kBanner + kAsk1a + kAsk1b + kAsk1c + kAskOtherAccess + kControlCharacters +
                     kAsk1c + kAskOtherAccess + kAsk1d + kControlCharacters + kAsk1d +
                     kControlCharacters + kAsk1d + kAsk2aTo5,
                 "T9, 123" + kNumber + ",45\r\n1bhnsn\r\nm\r\n1\r\n0"},
        // An empty offset would give a line 3 that the client refuses.
        Dialogue{
            "EmptyOffsetRefused", kDialT9n + "1\nb\nh\nn\ns\nn\nn\n\nZ\ny\nn\n",
            kOutputT9n + kAsk2aTo2f + kAsk3 + kAskOffset + kNotNumerical + kAsk3 + kAsk4 + kAsk5,
            "T9, " + kNumber + "\r\n1bhnsn\r\nZ\r\n1\r\n0"},
        Dialogue{"EveryQuestionRefusesAWrongCharacter",
                 "x\nT\nq\n9\nx\nn\n\n3\n1\nq\nb\nq\nh\nq\nn\nq\ns\nq\nn\nq\nm\nq\ny\nq\nn\n",
                 kBanner + kAsk1a + refused('x') + kAsk1a + kAsk1b + refused_tight('q') + kAsk1b +
                     kAsk1c + refused('x') + kAsk1c + kAsk1d + kAsk2a + refused('3') + kAsk2a +
                     kAsk2b + refused('q') + kAsk2b + kAsk2c + refused('q') + kAsk2c + kAsk2d +
                     refused('q') + kAsk2d + kAsk2e + refused_tight('q') + kAsk2e + kAsk2f +
                     refused_tight('q') + kAsk2f + kAsk3 + refused('q') + kAsk3 + kAsk4 +
                     refused('q') + kAsk4 + kAsk5 + refused('q') + kAsk5,
                 kToneNineFile},
        // Control characters are echoed in caret notation: the arrow key's
        // ESC [ A is refused as "^[" and does not move the cursor.
        Dialogue{"ControlCharactersEchoedInCaretNotation", "\x1b[A\n\x7f\n" + kToneNineInput,
                 kBanner + kAsk1a + "\n I don't understand ^[" + kAsk1a +
                     "\n I don't understand ^?" + kToneNineOutput.substr(kBanner.size()),
                 kToneNineFile},
        // An empty answer line is refused with the line end as its character;
        // the answer on the next line still counts.
        Dialogue{"EmptyAnswerLineRefused", "\n" + kToneNineInput,
                 kBanner + kAsk1a + refused('\n') + kToneNineOutput.substr(kBanner.size()),
                 kToneNineFile}),
    [](const ::testing::TestParamInfo<Dialogue>& info) { return info.param.name; });

// Line 1 may hold at most 25 characters. "T9, " and the number leave twelve
// for other access at 1c; one more is refused and 1c asked again.
TEST_F(InScratchFolder, OverlongOtherAccessIsRefused) {
  const RunResult result =
      run_with_input("T\n9\no\n1234567890123\no\n123456789012\n\n1\nb\nh\nn\ns\nn\nm\ny\nn\n");
  EXPECT_EQ(result.out, kBanner + kAsk1a + kAsk1b + kAsk1c + kAskOtherAccess + kTooLong + kAsk1c +
                            kAskOtherAccess + kAsk1d + kAsk2aTo5);
  EXPECT_EQ(file_bytes("chronex.cfg"), "T9, 123456789012" + kNumber + "\r\n1bhnsn\r\nm\r\n1\r\n0");
}

// "T9, ", the number and the comma leave eleven characters for codes at 1d.
TEST_F(InScratchFolder, OverlongAccountingCodesAreRefused) {
  const RunResult result =
      run_with_input("T\n9\nn\n123456789012\n12345678901\n1\nb\nh\nn\ns\nn\nm\ny\nn\n");
  EXPECT_EQ(result.out, kOutputT9n + kTooLong + kAsk1d + kAsk2aTo5);
  EXPECT_EQ(file_bytes("chronex.cfg"), "T9, " + kNumber + ",12345678901\r\n1bhnsn\r\nm\r\n1\r\n0");
}

// Question 3 takes c, e, m, p and z in either case, written as typed; any
// other letter but n is refused, since the client stops on it in line 3.
TEST_F(InScratchFolder, TimeZoneTakesOnlyItsFiveLetters) {
  const std::string letters = "abcdefghijklmopqrstuvwxyzABCDEFGHIJKLMOPQRSTUVWXYZ";
  for (const char c : letters) {
    SCOPED_TRACE(std::string("answer ") + c);
    std::remove("chronex.cfg");
    const bool zone = std::string("cempzCEMPZ").find(c) != std::string::npos;
    const std::string retry = zone ? "" : "z\n";
    const RunResult result =
        run_with_input(kDialT9n + "1\nb\nh\nn\ns\nn\n" + c + "\n" + retry + "y\nn\n");
    EXPECT_EQ(result.out,
              kOutputT9n + kAsk2aTo2f + kAsk3 + (zone ? "" : refused(c) + kAsk3) + kAsk4 + kAsk5);
    EXPECT_EQ(file_bytes("chronex.cfg"),
              "T9, " + kNumber + "\r\n1bhnsn\r\n" + (zone ? c : 'z') + "\r\n1\r\n0");
  }
}

// What question 3 makes of a numerical offset: written as typed when the
// client reads it (leading zeros beyond three characters dropped), refused
// otherwise, with the limit when it is a number out of range.
TEST_F(InScratchFolder, NumericalOffsetsWithinWhatTheClientReads) {
  const struct {
    const char* typed;
    const char* written;  // nullptr: refused
    const std::string* refusal;
  } cases[] = {
      {"+1", "+1", nullptr},
      {"-24", "-24", nullptr},
      {"24", "24", nullptr},
      {"0", "0", nullptr},
      {"+024", "+24", nullptr},
      {"0005", "5", nullptr},
      {"25", nullptr, &kOutOfRange},
      {"-25", nullptr, &kOutOfRange},
      {"100", nullptr, &kOutOfRange},
      {"+99999999999", nullptr, &kOutOfRange},
      {"5.5", nullptr, &kNotNumerical},
      {"+-5", nullptr, &kNotNumerical},
      {"-", nullptr, &kNotNumerical},
      {"", nullptr, &kNotNumerical},
      {" 5", nullptr, &kNotNumerical},
      {"5 ", nullptr, &kNotNumerical},
      {"1e1", nullptr, &kNotNumerical},
      {"5-", nullptr, &kNotNumerical},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("offset \"") + c.typed + "\"");
    std::remove("chronex.cfg");
    const std::string retry = c.written != nullptr ? "" : "z\n";
    const RunResult result =
        run_with_input(kDialT9n + "1\nb\nh\nn\ns\nn\nn\n" + c.typed + "\n" + retry + "y\nn\n");
    EXPECT_EQ(result.out, kOutputT9n + kAsk2aTo2f + kAsk3 + kAskOffset +
                              (c.written != nullptr ? "" : *c.refusal + kAsk3) + kAsk4 + kAsk5);
    EXPECT_EQ(file_bytes("chronex.cfg"), "T9, " + kNumber + "\r\n1bhnsn\r\n" +
                                             (c.written != nullptr ? c.written : "z") +
                                             "\r\n1\r\n0");
  }
}

struct CutShort {
  const char* name;
  std::string input;
  std::string output_before_end;
};

void PrintTo(const CutShort& c, std::ostream* os) { *os << c.name; }

class EndOfInput : public InScratchFolder, public ::testing::WithParamInterface<CutShort> {};

// The run ends at once and leaves no file, not even an empty one.
TEST_P(EndOfInput, EndsWithStatusOneAndNoFile) {
  const CutShort& c = GetParam();
  const RunResult result = run_with_input(c.input);
  EXPECT_EQ(result.out, c.output_before_end + kEndOfInput);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(file_bytes("chronex.cfg"), "<absent>");
  EXPECT_EQ(leftover_files(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Chroncfg, EndOfInput,
    ::testing::Values(CutShort{"AtTheFirstQuestion", "", kBanner + kAsk1a},
                      // A last answer without its line end still counts.
                      CutShort{"AfterAnAnswerWithoutLineEnd", "T", kBanner + kAsk1a + kAsk1b},
                      CutShort{"AtAccountingCodes", "T\n9\nn\n", kOutputT9n},
                      CutShort{"InOtherLongDistanceAccess", "T\n9\no\n",
                               kBanner + kAsk1a + kAsk1b + kAsk1c + kAskOtherAccess},
                      CutShort{"InTheNumericalOffset", kDialT9n + "1\nb\nh\nn\ns\nn\nn\n",
                               kOutputT9n + kAsk2aTo2f + kAsk3 + kAskOffset},
                      CutShort{
                          "AfterHelpAtTheLastQuestion", kDialT9n + "1\nb\nh\nn\ns\nn\nm\ny\n?\n",
                          kOutputT9n + kAsk2aTo2f + kAsk3 + kAsk4 + kAsk5 + kHelpText5 + kAsk5}),
    [](const ::testing::TestParamInfo<CutShort>& info) { return info.param.name; });

// A folder that is gone takes no file, even from root.
TEST_F(InScratchFolder, FileThatCannotBeCreatedIsAFatalStop) {
  ASSERT_EQ(rmdir(std::filesystem::current_path().c_str()), 0);
  const RunResult result = run_with_input(kToneNineInput);
  EXPECT_EQ(result.out, kBanner + "\n open for write failed.\n\n");
  EXPECT_EQ(result.err,
            "chroncfg: cannot create the new chronex.cfg: No such file or directory\n"
            "Abnormal program termination\r\n");
  EXPECT_EQ(result.status, 3);
}

// A file size limit of a few bytes: the writes go into the stream's buffer
// and are refused when it is flushed. The old file stays in place.
TEST_F(InScratchFolder, FailingWriteOfTheNewFileGives255AndKeepsTheOld) {
  write_file("chronex.cfg", kToneNineFile);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = before;
  tiny.rlim_cur = 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const RunResult result = run_with_input("C\n" + kPulseInput);
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(result.out, kBanner + kAskExistingFile + kPulseOutput.substr(kBanner.size()));
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.err, "chroncfg: cannot write the new chronex.cfg: File too large\n");
  EXPECT_EQ(file_bytes("chronex.cfg"), kToneNineFile);
  EXPECT_EQ(leftover_files(), "");
}

TEST_F(InScratchFolder, HelpAndVersionAskNothingAndWriteNothing) {
  write_file("chronex.cfg", kToneNineFile);
  for (const char* first : {"--help", "-h", "--version"}) {
    const char* argv[] = {"chroncfg", first, nullptr};
    std::istringstream in("C\n" + kPulseInput);
    std::ostringstream out, err;
    EXPECT_EQ(run_chroncfg(2, argv, in, out, err), 0) << first;
    const std::string starts = first[2] == 'v' ? version_line("chroncfg") : "Usage: chroncfg";
    EXPECT_EQ(out.str().substr(0, starts.size()), starts) << first;
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(file_bytes("chronex.cfg"), kToneNineFile);
    EXPECT_EQ(leftover_files(), "");
  }
  // Any other argument is ignored: the dialogue runs.
  const char* argv[] = {"chroncfg", "-x", nullptr};
  std::istringstream in("C\n" + kPulseInput);
  std::ostringstream out, err;
  EXPECT_EQ(run_chroncfg(2, argv, in, out, err), 0);
  EXPECT_EQ(file_bytes("chronex.cfg"), kPulseFile);
}

}  // namespace
}  // namespace chronex::cfggen
