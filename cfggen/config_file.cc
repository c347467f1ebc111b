#include "cfggen/config_file.h"

#include <string>

namespace chronex::cfggen {

namespace {

// Line ends as a DOS text file has them.
std::string with_crlf(const std::string& text) {
  std::string crlf;
  for (const char c : text) {
    if (c == '\n') {
      crlf += '\r';
    }
    crlf += c;
  }
  return crlf;
}

}  // namespace

ConfigFile create_config_file(Generator& generator) {
  ConfigFile file(std::fopen(kConfigFileName, "w"), &std::fclose);
  if (!file) {
    print(generator, "\n open for write failed.\n\n");
    abnormal_end(generator);
  }
  return file;
}

int write_config_file(Generator& generator, ConfigFile file) {
  const Answers& a = generator.answers;
  const std::string text = format("%s\n%1d%c%c%c%c%c", a.dial_text.c_str(), a.port, a.echo, a.speed,
                                  a.pulse, a.set, a.file) +
                           format("\n%s\n%1d\n%1d", a.time_zone.c_str(), a.daylight_saving, a.cmos);
  const std::string on_disk = with_crlf(text);
  std::fwrite(on_disk.data(), 1, on_disk.size(), file.get());
  return std::fclose(file.release()) == 0 ? 0 : 255;
}

}  // namespace chronex::cfggen
