// chroncfg: the configuration generator on the console.
#include <iostream>

#include "cfggen/chroncfg.h"
#include "cfggen/config_file.h"

int main(int argc, char* argv[]) {
  chronex::cfggen::remove_unfinished_file_on_signals();
  return chronex::cfggen::run_chroncfg(argc, argv, std::cin, std::cout, std::cerr);
}
