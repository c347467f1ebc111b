// "?" at any question prints that question's help paragraph and then the
// whole question again.
#include "cfggen/help_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/chroncfg_output.h"
#include "testsupport/chroncfg_runs.h"

namespace chronex::cfggen {
namespace {

using namespace expected;

// Answers to every question in turn, the existing-file question first.
const std::vector<std::string> kAnswers = {"C", "T", "9", "n", "",  "1", "b",
                                           "h", "n", "s", "n", "m", "y", "n"};

// One row of the table below. The prompt and paragraph are references, so the strings a row names
// must outlive the tests.
struct Help {
  const char* name;
  size_t question;  // index into kAnswers
  const std::string& prompt;
  const std::string& paragraph;
};

// GoogleTest finds this through the namespace of Help and shows the row's name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const Help& h, std::ostream* os) { *os << h.name; }

class HelpParagraph : public InScratchFolder, public ::testing::WithParamInterface<Help> {};

TEST_P(HelpParagraph, FollowsTheQuestionAndPrecedesItAgain) {
  const Help& h = GetParam();
  // An existing file, even an empty one, brings up the existing-file question that the first entry
  // of kAnswers is meant for.
  write_file("chronex.cfg", "");
  std::string input;
  for (size_t i = 0; i < kAnswers.size(); ++i) {
    // Puts a "?" line ahead of the chosen answer: for question 2 the input starts C, T, ?, 9.
    input += (i == h.question ? "?\n" : "") + kAnswers[i] + "\n";
  }
  const RunResult result = run_with_input(input);
  // Searching for the three texts joined proves that nothing is printed between them.
  EXPECT_NE(result.out.find(h.prompt + h.paragraph + h.prompt), std::string::npos) << result.out;
  EXPECT_EQ(result.status, 0);
}

// Each index must match its prompt's place in kAnswers, and each name must be unique because it
// becomes part of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Chroncfg, HelpParagraph,
    ::testing::Values(
        Help{"ExistingFile", 0, kAskExistingFile, kHelpTextExistingFile},
        Help{"DialingMode", 1, kAsk1a, kHelpText1a}, Help{"OutsideLine", 2, kAsk1b, kHelpText1b},
        Help{"LongDistance", 3, kAsk1c, kHelpText1c},
        Help{"AccountingCodes", 4, kAsk1d, kHelpText1d}, Help{"SerialPort", 5, kAsk2a, kHelpText2a},
        Help{"ModemResponses", 6, kAsk2b, kHelpText2b}, Help{"Speed", 7, kAsk2c, kHelpText2c},
        Help{"Pulse", 8, kAsk2d, kHelpText2d}, Help{"SetClocks", 9, kAsk2e, kHelpText2e},
        Help{"DifferenceFile", 10, kAsk2f, kHelpText2f}, Help{"TimeZone", 11, kAsk3, kHelpText3},
        Help{"DaylightSaving", 12, kAsk4, kHelpText4}, Help{"CmosClock", 13, kAsk5, kHelpText5}),
    [](const ::testing::TestParamInfo<Help>& info) { return info.param.name; });

}  // namespace
}  // namespace chronex::cfggen
