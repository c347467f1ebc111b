#include "cfggen/chroncfg.h"

#include <ostream>

#include "cfggen/config_file.h"
#include "cfggen/dial_questions.h"
#include "cfggen/existing_file.h"
#include "cfggen/generator.h"
#include "cfggen/option_questions.h"

namespace chronex::cfggen {

namespace {

void print_banner(Generator& generator) {
  print(generator, "\nProgram to Generate Configuration File for CHRONEX.");
  print(generator, "\nVersion of %s", "Feb 13 1988");
  print(generator, "\nAll responses must end with <return>");
  print(generator, "\n Answer ? <return> at any time for more information");
}

int generate(Generator& generator) {
  print_banner(generator);
  settle_existing_file(generator);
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
  try {
    status = generate(generator);
  } catch (const GeneratorEnd& end) {
    status = end.status;
  }
  out.flush();
  return status;
}

}  // namespace chronex::cfggen
