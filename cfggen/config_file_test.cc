// Files written by chroncfg, read back by the client's configuration reader:
// every answer set gives the settings it was meant to, without a warning.
#include "cfggen/config_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "client/chronex.h"
#include "client/client.h"
#include "client/configuration.h"
#include "client/console_output.h"
#include "common/service.h"
#include "common/text_format.h"
#include "sim/sim_pc.h"
#include "testsupport/chroncfg_runs.h"

namespace chronex::cfggen {
namespace {

const std::string kNumber =
    " " + std::string(service_number).substr(0, 3) + " " + std::string(service_number).substr(3);
const std::string kArea = service_area_code;

// The settings a file gives, in one line that a table can hold.
std::string summary(const Configuration& c) {
  // The %s stops at the first zero byte, so only the dial command up to its terminator is
  // compared, its closing \r included.
  return format("%s|com %d e%d h%d p%d s%d w%d|utc %d ds %d at %d", c.dialcmd.data(), c.cmport,
                c.echo, c.hs, c.lpt1, c.setclk, c.wrtfile, c.utcdif, c.dsflag, c.atflag);
}

struct AnswerSet {
  const char* name;
  // One line per question in the order asked. An empty line after the long-distance answer means
  // no accounting codes; manual dialing skips 1b to 1d, so its answers go straight on to the port.
  std::string answers;
  std::string settings;
};

void PrintTo(const AnswerSet& a, std::ostream* os) { *os << a.name; }

// The answers count on a folder without chronex.cfg: an existing one would make
// settle_existing_file() take the first line as its own answer.
class RoundTrip : public InScratchFolder, public ::testing::WithParamInterface<AnswerSet> {};

TEST_P(RoundTrip, ClientReadsTheSettingsAnswered) {
  ASSERT_EQ(run_with_input(GetParam().answers).status, 0);
  sim::SimPc pc{sim::SimSetup{}};
  Configuration config;
  Client client(pc, config);
  // A ProgramEnd caught here fails the case with what the client had printed, which tells why it
  // stopped.
  try {
    take_settings(client.machine.console, config, client.run, client.difference_log,
                  client.outcome);
  } catch (const ProgramEnd&) {
    FAIL() << "the client stopped: " << pc.console_output();
  }
  EXPECT_EQ(pc.console_output(), "");
  EXPECT_EQ(summary(client.config), GetParam().settings);
}

// Port answer 1 or 2 reads back as com 0 or 1, and "-0010" as decimal -10. LongestDialText reaches
// the limit exactly: "T9, " is 4 characters, the typed access 12 and the number 9, together 25,
// which the "greater than" test in read_other_access() lets pass.
INSTANTIATE_TEST_SUITE_P(
    Chroncfg, RoundTrip,
    ::testing::Values(
        AnswerSet{"ToneWithOutsideLine", "T\n9\nn\n\n1\nB\nh\nn\ns\nn\nm\ny\nn\n",
                  "ATDT9, " + kNumber + "\r|com 0 e0 h1 p0 s1 w0|utc -7 ds 1 at 0"},
        AnswerSet{"PulseWithCodesAndEveryOption", "P\nn\n3\n1234\n2\nE\nH\nY\nS\ny\ne\nn\ny\n",
                  "ATDP 1" + kArea + kNumber + ",1234\r|com 1 e1 h1 p1 s1 w1|utc -5 ds 0 at 1"},
        AnswerSet{"Manual300BitsDisplayOnly", "M\n1\ne\nl\nN\nD\nN\nz\nY\nY\n",
                  "ATDManual Dialing\r|com 0 e1 h0 p0 s0 w0|utc 0 ds 1 at 1"},
        AnswerSet{"AreaCodeAndCentralTime", "t\nn\n2\n\n1\nb\nh\ny\nd\nn\nC\nn\nn\n",
                  "ATDT " + kArea + kNumber + "\r|com 0 e0 h1 p1 s0 w0|utc -6 ds 0 at 0"},
        AnswerSet{"PacificTime", "T\nn\n1\n\n2\ne\nh\nn\ns\nn\np\ny\ny\n",
                  "ATDT 1" + kNumber + "\r|com 1 e1 h1 p0 s1 w0|utc -8 ds 1 at 1"},
        AnswerSet{"NegativeOffsetWithLeadingZeros", "T\nn\nn\n\n1\ne\nh\nn\ns\nn\nn\n-0010\ny\ny\n",
                  "ATDT " + kNumber + "\r|com 0 e1 h1 p0 s1 w0|utc -10 ds 1 at 1"},
        AnswerSet{"PositiveOffset", "T\nn\nn\n\n1\ne\nh\nn\ns\nn\nn\n+1\ny\ny\n",
                  "ATDT " + kNumber + "\r|com 0 e1 h1 p0 s1 w0|utc 1 ds 1 at 1"},
        // The longest line 1 chroncfg lets through is one the client takes.
        AnswerSet{"LongestDialText", "T\n9\no\n123456789012\n\n1\ne\nh\nn\ns\nn\nm\ny\ny\n",
                  "ATDT9, 123456789012" + kNumber + "\r|com 0 e1 h1 p0 s1 w0|utc -7 ds 1 at 1"}),
    [](const ::testing::TestParamInfo<AnswerSet>& info) { return info.param.name; });

}  // namespace
}  // namespace chronex::cfggen
