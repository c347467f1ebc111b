// chronex-history: the clocks' drift from the calls a site has logged.
#include <iostream>
#include <string>
#include <vector>

#include "common/standard_streams.h"
#include "history/history.h"

int main(int argc, char* argv[]) {
  if (!chronex::fill_standard_streams()) return chronex::kHistoryUnreadable;
  return chronex::run_history(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                              std::cerr);
}
