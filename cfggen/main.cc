// chroncfg: the configuration generator on the console.
#include <iostream>

#include "cfggen/chroncfg.h"
#include "cfggen/config_file.h"
#include "common/standard_streams.h"

int main(int argc, char* argv[]) {
  // Before anything is opened: the new chronex.cfg must never become
  // standard output.
  if (!chronex::fill_standard_streams()) return 3;
  chronex::cfggen::remove_unfinished_file_on_signals();
  return chronex::cfggen::run_chroncfg(argc, argv, std::cin, std::cout, std::cerr);
}
