#include "platform/hardware_clock_mode.h"

#include <fstream>

namespace chronex {

HardwareClockMode hardware_clock_mode(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  for (int number = 1; number <= 3; ++number) {
    if (!std::getline(file, line)) return HardwareClockMode::kUtc;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line == "LOCAL" ? HardwareClockMode::kLocal : HardwareClockMode::kUtc;
}

}  // namespace chronex
