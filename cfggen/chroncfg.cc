/*
 * Runs the dialogue from banner to written file and turns its outcome into an exit status. The
 * overload with arguments prints help or version itself and otherwise passes its streams to the
 * other. That one builds a fresh Generator, which carries streams and answers through each step.
 */
#include "cfggen/chroncfg.h"

#include <cstring>
#include <ostream>

#include "cfggen/config_file.h"
#include "cfggen/dial_questions.h"
#include "cfggen/existing_file.h"
#include "cfggen/generator.h"
#include "cfggen/option_questions.h"
#include "common/package_version.h"

namespace chronex::cfggen {

namespace {

constexpr char kVersion[] = "Feb 13 1988";

const char kUsage[] =
    "Usage: chroncfg [--help | --version]\n"
    "\n"
    "Asks how chronex is to call the time service and what it is to do with\n"
    "the time, and writes the answers to chronex.cfg in the current folder.\n"
    "Answer ? to any question for more about it. An existing chronex.cfg can\n"
    "be overwritten or kept as config.old; it is replaced only once every\n"
    "question is answered.\n"
    "\n"
    "Read more in chroncfg(8), chronex.cfg(5) and the README.\n";

void print_banner(Generator& generator) {
  print(generator, "\nProgram to Generate Configuration File for CHRONEX.");
  print(generator, "\nVersion of %s", kVersion);
  print(generator, "\nAll responses must end with <return>");
  print(generator, "\n Answer ? <return> at any time for more information");
}

int generate(Generator& generator) {
  print_banner(generator);
  settle_existing_file(generator);
  // Comes before the dial questions, so a folder that takes no file ends the run before they are
  // asked.
  ConfigFile file = create_config_file(generator);
  ask_dial_text(generator);
  ask_line_options(generator);
  ask_time_questions(generator);
  return write_config_file(generator, std::move(file));
}

}  // namespace

int run_chroncfg(std::istream& in, std::ostream& out, std::ostream& err) {
  Generator generator(in, out, err);
  int status;
  // An early end unwinds through generate, whose ConfigFile then removes its unfinished file:
  // input that stops after "T" gives status 1.
  try {
    status = generate(generator);
  } catch (const GeneratorEnd& end) {
    status = end.status;
  }
  // Reads flush before waiting, but text printed after the last read has none to show it.
  out.flush();
  return status;
}

int run_chroncfg(int argc, const char* const argv[], std::istream& in, std::ostream& out,
                 std::ostream& err) {
  // Later arguments are not looked at: "-x --help" runs the dialogue.
  const char* first = argc > 1 ? argv[1] : "";
  if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
    out << kUsage << std::flush;
    return 0;
  }
  if (std::strcmp(first, "--version") == 0) {
    out << version_line("chroncfg") << std::flush;
    return 0;
  }
  return run_chroncfg(in, out, err);
}

}  // namespace chronex::cfggen
