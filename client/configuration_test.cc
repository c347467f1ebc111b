// The reader of chronex.cfg: files against the settings they give, the
// warnings they print and the stops they make. Each test runs in a fresh
// temporary directory, where the reader looks for its file.
#include "client/configuration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "client/chronex.h"
#include "client/client.h"
#include "client/console_output.h"
#include "sim/sim_pc.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

// The fields a file sets, in one line that a table can hold; the log as the
// call is to keep it (not when chronex.dif could not be opened).
std::string summary(const Configuration& c, const RunState& run) {
  // The dial command has at most 29 characters before its zero and a 16-bit setting prints in at
  // most 6, so 200 places hold the whole line. The dial command's closing carriage return is
  // copied too, hence the "\r" before the first bar in the expected strings.
  char text[200];
  std::snprintf(text, sizeof text, "%s|utc %d ds %d com %d at %d|e%d h%d p%d s%d w%d",
                c.dialcmd.data(), c.utcdif, c.dsflag, c.cmport, c.atflag, c.echo, c.hs, c.lpt1,
                c.setclk, run.log_on ? 1 : 0);
  return text;
}

// What one reading left behind, copied out so that it outlives the PC and the client. In this
// unnamed namespace the name hides chronex::Outcome, the type that set_clocks marks its results
// in.
struct Outcome {
  std::string console;
  std::string errors;
  int status;  // -1: the settings were taken
  std::string fields;
  bool log_open;
};

// Runs take_settings once on a fresh simulated PC and collects the result. A null `file` writes
// nothing and removes nothing either, so whatever already stands at chronex.cfg is what gets read.
Outcome read(const std::string* file) {
  if (file != nullptr) write_file("chronex.cfg", *file);
  sim::SimPc pc{sim::SimSetup{}};
  Configuration config;
  // The client is made before the settings are taken, and the fields are read back through
  // client.config: the summary is right because the client works on this same record, not on a
  // copy of the defaults.
  Client client(pc, config);
  // Stays -1 unless take_settings ends the run by throwing ProgramEnd, so an accepted file and a
  // stop cannot be confused.
  int status = -1;
  try {
    take_settings(client.machine.console, config, client.run, client.difference_log,
                  client.outcome);
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  // Taken while the client still lives, since the log belongs to it and goes with it on return.
  const bool log_open = client.difference_log != nullptr;
  return {pc.console_output(), pc.console_errors(), status, summary(client.config, client.run),
          log_open};
}

using ConfigurationReader = InScratchFolder;

// The default for setting the clocks is 1 (s1), whereas a wrong letter in column 5 of an existing
// file falls back to 0 (s0, in the table below). The two defaults are separate and must not be
// merged.
TEST_F(ConfigurationReader, WithoutAFileKeepsTheDefaults) {
  const Outcome out = read(nullptr);
  EXPECT_EQ(out.console, "\n can't open file chronex.cfg, use default configuration.");
  EXPECT_EQ(out.status, -1);
  EXPECT_EQ(out.fields, "ATDT9,5550142\r|utc -7 ds 1 com 0 at 1|e1 h1 p0 s1 w0");
  EXPECT_FALSE(out.log_open);
}

TEST_F(ConfigurationReader, AcceptedFilesGiveTheirSettings) {
  const struct {
    const char* name;
    // With 25 characters of dial text the "\r" lands at index 28 of dialcmd and the zero at 29,
    // its last place.
    std::string file;
    const char* fields;
    const char* console;
  } cases[] = {
      {"as the generator writes it", "T5550142\r\n1ehnsn\r\nm\r\n1\r\n1",
       "ATDT5550142\r|utc -7 ds 1 com 0 at 1|e1 h1 p0 s1 w0", ""},
      {"other values", "P9,5550142\n2blydn\nz\n0\n0\n",
       "ATDP9,5550142\r|utc 0 ds 0 com 1 at 0|e0 h0 p1 s0 w0", ""},
      {"upper case", "T1\n2EHYSA\nC\n1\n1\n", "ATDT1\r|utc -6 ds 1 com 1 at 1|e1 h1 p1 s1 w1", ""},
      {"carriage returns anywhere are dropped", "T1\r2\r\n1eh\rnsn\r\ne\r\n1\r\n0\r\n",
       "ATDT12\r|utc -5 ds 1 com 0 at 0|e1 h1 p0 s1 w0", ""},
      {"25 characters of dial text", "T123456789012345678901234\n1ehnsn\nm\n1\n1",
       "ATDT123456789012345678901234\r|utc -7 ds 1 com 0 at 1|e1 h1 p0 s1 w0", ""},
      {"empty dial text", "\n1ehnsn\nm\n1\n1", "ATD\r|utc -7 ds 1 com 0 at 1|e1 h1 p0 s1 w0", ""},
      {"manual dialing", "Manual Dialing\n1ehnsn\nm\n1\n1",
       "ATDManual Dialing\r|utc -7 ds 1 com 0 at 1|e1 h1 p0 s1 w0", ""},
      {"byte 0xFF is an ordinary character", "T\xff\n1ehnsn\nm\n1\n1",
       "ATDT\xff\r|utc -7 ds 1 com 0 at 1|e1 h1 p0 s1 w0", ""},
      {"rest of line 2 ignored", "T\n1ehnsnxyz\np\n1\n1",
       "ATDT\r|utc -8 ds 1 com 0 at 1|e1 h1 p0 s1 w0", ""},
      {"only the zone's first letter counts", "T\n1ehnsn\nPacific\n1\n1",
       "ATDT\r|utc -8 ds 1 com 0 at 1|e1 h1 p0 s1 w0", ""},
      {"negative hours", "T\n1ehnsn\n-5\n1\n1", "ATDT\r|utc -5 ds 1 com 0 at 1|e1 h1 p0 s1 w0", ""},
      {"signed hours", "T\n1ehnsn\n+1 hour\n1\n1", "ATDT\r|utc 1 ds 1 com 0 at 1|e1 h1 p0 s1 w0",
       ""},
      {"hours", "T\n1ehnsn\n10\n1\n1", "ATDT\r|utc 10 ds 1 com 0 at 1|e1 h1 p0 s1 w0", ""},
      {"the farthest zones", "T\n1ehnsn\n-24\n1\n1",
       "ATDT\r|utc -24 ds 1 com 0 at 1|e1 h1 p0 s1 w0", ""},
      {"the farthest zones east", "T\n1ehnsn\n+24\n1\n1",
       "ATDT\r|utc 24 ds 1 com 0 at 1|e1 h1 p0 s1 w0", ""},
      {"flags on one line", "T\n1ehnsn\nm\n1 0", "ATDT\r|utc -7 ds 1 com 0 at 0|e1 h1 p0 s1 w0",
       ""},
      {"flags after blank lines, signed", "T\n1ehnsn\nm\n\n\t -3\n\n+7 more",
       "ATDT\r|utc -7 ds -3 com 0 at 7|e1 h1 p0 s1 w0", ""},
      {"huge flags are kept nonzero", "T\n1ehnsn\nm\n99999 -99999",
       "ATDT\r|utc -7 ds 32767 com 0 at -32768|e1 h1 p0 s1 w0", ""},
      {"every option letter wrong", "T\n1xxxxx\nm\n1\n1",
       "ATDT\r|utc -7 ds 1 com 0 at 1|e1 h1 p0 s0 w0",
       "\n Warning, Line 2 Char 2 not e or b -- e assumed."
       "\n Warning, Line 2 Char 3 not h or l -- h assumed."
       "\n Warning, Line 2 Char 4 not y or n -- n assumed."
       "\n Warning, Line 2 Char 5 not s or d -- d assumed."
       "\n Warning, Line 2 Char 6 not a or n -- n assumed."},
      {"one wrong letter leaves the others", "T\n1bl?da\nm\n1\n1",
       "ATDT\r|utc -7 ds 1 com 0 at 1|e0 h0 p0 s0 w1",
       "\n Warning, Line 2 Char 4 not y or n -- n assumed."},
      {"a short line 2 takes its last columns from line 3", "T\n1eh\nysa\nm\n1\n1",
       "ATDT\r|utc -7 ds 1 com 0 at 1|e1 h1 p0 s0 w0",
       "\n Warning, Line 2 Char 4 not y or n -- n assumed."
       "\n Warning, Line 2 Char 5 not s or d -- d assumed."
       "\n Warning, Line 2 Char 6 not a or n -- n assumed."},
  };
  for (const auto& c : cases) {
    std::remove("chronex.dif");
    const Outcome out = read(&c.file);
    EXPECT_EQ(out.status, -1) << c.name;
    EXPECT_EQ(out.fields, c.fields) << c.name;
    EXPECT_EQ(out.console, c.console) << c.name;
    // The summary's last character is the log digit, so this ties the run state's log_on to
    // whether a log is really open.
    EXPECT_EQ(out.log_open, out.fields.back() == '1') << c.name;
  }
}

// Each row breaks one step of the reader, roughly in the order the file is read, and the message
// shows which step stopped.
TEST_F(ConfigurationReader, MalformedFilesStopTheRun) {
  // Three blanks follow "file": one ends the common text, one stands in the format and one begins
  // the premature EOF text. The other messages have two.
  const std::string kPrematureEof = "\n Syntax error in config. file   -- premature EOF \n ";
  const std::string kTooLong = "\n Syntax error in config. file  -- telephone # too long. \n";
  const std::string kComport = "\n Syntax error in config. file  -- comport not 1 or 2 \n";
  // The format puts a line feed and a blank of its own before the common text, so this message
  // starts with two line feeds.
  const std::string kLine3 =
      "\n \n Syntax error in config. file  -- syntax error in Line 3 -- utc dif.\n";
  // Once the first flag has been read, a missing second one gives this message even at the end of
  // the file. With a lone "-" for the first flag it is a premature EOF, for the second it is this.
  const std::string kFlags =
      "\n Syntax error in config. file  -- syntax error in AT flag or ds flag \n";
  const struct {
    std::string file;
    std::string console;
  } cases[] = {
      {"", kPrematureEof},
      {"T5550142", kPrematureEof},
      {"T1\n", kPrematureEof},
      {"T1\n1eh", kPrematureEof},
      {"T1\n1ehnsn", kPrematureEof},
      {"T1\n1ehnsn\nm", kPrematureEof},
      {"T1\n1ehnsn\nm\n", kPrematureEof},
      {"T1\n1ehnsn\nm\n \n\t", kPrematureEof},
      {"T1\n1ehnsn\nm\n-", kPrematureEof},
      {"T1234567890123456789012345\n1ehnsn\nm\n1\n1", kTooLong},
      {"T1234567890123456789012345", kTooLong},
      {"T1\n3ehnsn\nm\n1\n1", kComport},
      {"T1\n\n1ehnsn\nm\n1\n1", kComport},
      {"T1\n1ehnsn\nx\n1\n1", kLine3},
      {"T1\n1ehnsn\n\n1\n1", kLine3},
      {"T1\n1ehnsn\n", kLine3},
      {"T1\n1ehnsn\n +1\n1\n1", kLine3},
      {"T1\n1ehnsn\n+\n1\n1", kLine3},
      {"T1\n1ehnsn\n-x\n1\n1", kLine3},
      {"T1\n1ehnsn\n25\n1\n1", kLine3},
      {"T1\n1ehnsn\n-25\n1\n1", kLine3},
      {"T1\n1ehnsn\n65541\n1\n1", kLine3},
      {"T1\n1ehnsn\n\xff\n1\n1", kLine3},
      {"T1\n1ehnsn\nm\n1", kFlags},
      {"T1\n1ehnsn\nm\n1\n\n", kFlags},
      {"T1\n1ehnsn\nm\nyes\n1", kFlags},
      {"T1\n1ehnsn\nm\n1\n-", kFlags},
  };
  for (const auto& c : cases) {
    const Outcome out = read(&c.file);
    EXPECT_EQ(out.status, 3) << c.file;
    EXPECT_EQ(out.console, c.console) << c.file;
    // The fault's own `why` does not appear at this point; standard error has just the termination
    // line.
    EXPECT_EQ(out.errors, "Abnormal program termination\r\n") << c.file;
  }
}

TEST_F(ConfigurationReader, TheDifferenceLogIsOpenedAsSoonAsLine2AsksForIt) {
  const std::string file = "T1\n1ehnsa\nx\n";
  const Outcome out = read(&file);
  EXPECT_EQ(out.status, 3);
  EXPECT_TRUE(std::filesystem::exists("chronex.dif"));

  // One that cannot be opened is reported before the fault further on.
  std::filesystem::remove("chronex.dif");
  // A folder of that name makes opening for append fail even for root, whom file permissions would
  // not stop.
  std::filesystem::create_directory("chronex.dif");
  const Outcome unopened = read(&file);
  EXPECT_EQ(unopened.status, 3);
  EXPECT_EQ(unopened.console,
            "\n Cannot open file for writing time difference"
            "\n \n Syntax error in config. file  -- syntax error in Line 3 -- utc dif.\n");
  EXPECT_EQ(unopened.errors,
            "chronex: cannot open chronex.dif: Is a directory\nAbnormal program termination\r\n");
}

// A chronex.cfg or chronex.dif that is not a regular file is refused at once
// with its reason on standard error; a FIFO must not block the run. The
// client then goes on as if the file could not be opened (a folder opened
// for appending already fails to open).
TEST_F(ConfigurationReader, FilesThatAreNotRegularFilesAreRefusedAtOnce) {
  const char kNoConfig[] = "\n can't open file chronex.cfg, use default configuration.";
  const char kNoLog[] = "\n Cannot open file for writing time difference";
  const char kDefaults[] = "ATDT9,5550142\r|utc -7 ds 1 com 0 at 1|e1 h1 p0 s1 w0";
  // The file asks for the log with "a", but the summary ends in w0 because the log could not be
  // opened.
  const char kLogAsked[] = "ATDT1\r|utc -7 ds 1 com 0 at 1|e1 h1 p0 s1 w0";
  struct Case {
    const char* name;
    bool config_is_fifo;  // otherwise a folder
    const char* odd_file;
    const char* console;
    const char* errors;
    const char* fields;
  } cases[] = {
      {"config folder", false, "chronex.cfg", kNoConfig,
       "chronex: cannot read chronex.cfg: a folder, not a regular file\n", kDefaults},
      {"config FIFO", true, "chronex.cfg", kNoConfig,
       "chronex: cannot read chronex.cfg: a FIFO, not a regular file\n", kDefaults},
      {"log folder", false, "chronex.dif", kNoLog,
       "chronex: cannot open chronex.dif: Is a directory\n", kLogAsked},
      {"log FIFO", true, "chronex.dif", kNoLog,
       "chronex: cannot open chronex.dif: a FIFO, not a regular file\n", kLogAsked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both names are cleared because a log case writes an ordinary chronex.cfg where the case
    // before it may have left a FIFO, and opening a FIFO for writing waits for a reader.
    std::filesystem::remove_all("chronex.cfg");
    std::filesystem::remove_all("chronex.dif");
    ASSERT_EQ(c.config_is_fifo ? mkfifo(c.odd_file, 0644) : mkdir(c.odd_file, 0755), 0);
    const std::string file = "T1\n1ehnsa\nm\n1\n1";
    const bool log_case = std::string(c.odd_file) == "chronex.dif";
    // A config case passes null so that the folder or FIFO just made stays in place as
    // chronex.cfg; a log case needs a good file that asks for the log.
    const Outcome out = read(log_case ? &file : nullptr);
    EXPECT_EQ(out.status, -1);
    EXPECT_EQ(out.console, c.console);
    EXPECT_EQ(out.errors, c.errors);
    EXPECT_EQ(out.fields, c.fields);
    EXPECT_FALSE(out.log_open);
  }
}

TEST_F(ConfigurationReader, AppendingKeepsWhatTheLogHeld) {
  write_file("chronex.dif", "earlier line\r\n");
  const std::string file = "T1\n1ehnsa\nm\n1\n1";
  // The steps of read() are repeated here because the log must stay open after the settings are
  // taken, and read() destroys its client on return.
  sim::SimPc pc{sim::SimSetup{}};
  Configuration config;
  Client client(pc, config);
  write_file("chronex.cfg", file);
  take_settings(client.machine.console, config, client.run, client.difference_log, client.outcome);
  // An assertion that ends the test, since writing to a null stream below would crash.
  ASSERT_NE(client.difference_log, nullptr);
  std::fputs("next\r\n", client.difference_log.get());
  // Closing the log flushes what stdio still buffers; without this the file could be read back
  // without "next".
  client.difference_log.reset();
  EXPECT_EQ(read_file("chronex.dif"), "earlier line\r\nnext\r\n");
}

}  // namespace
}  // namespace chronex
