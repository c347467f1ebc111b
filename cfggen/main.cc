// chroncfg: the configuration generator on the console.
#include <iostream>

#include "cfggen/chroncfg.h"

int main() { return chronex::cfggen::run_chroncfg(std::cin, std::cout, std::cerr); }
