// Fuzzes chroncfg's dialogue: the input is its standard input, after three
// bytes that choose what the folder holds beforehand: chronex.cfg and
// config.old each missing, a file or a folder, and which file chronex.cfg is.
//
// Properties: every chronex.cfg that chroncfg writes with status 0 is read
// by chronex without a stop, and its dial text still holds the service's
// number (unless dialing is manual): nothing typed may cut it off.
#include <sys/stat.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "cfggen/chroncfg.h"
#include "client/chronex.h"
#include "client/client.h"
#include "client/configuration.h"
#include "client/console_output.h"
#include "common/service.h"
#include "fuzz/fuzz_support.h"
#include "sim/sim_pc.h"

namespace {

constexpr const char* kOldConfigs[] = {"T9,5550142\r\n1ehysa\r\nm\r\n1\r\n1", "garbage", ""};

// Puts a file or a folder (or nothing) at `name`, as `kind` says.
void place(const char* name, int kind, const char* text) {
  if (kind == 1) chronex::fuzz::write_file(name, text);
  if (kind == 2) mkdir(name, 0755);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  chronex::fuzz::prepare_scratch_folder(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const chronex::fuzz::InScratchFolder scratch;
  chronex::fuzz::Input in(data, size);
  const char* old_text = kOldConfigs[in.byte() % std::size(kOldConfigs)];
  place("chronex.cfg", in.in_range(0, 2), old_text);
  place("config.old", in.in_range(0, 2), old_text);
  std::istringstream answers{std::string(in.rest())};
  std::ostringstream out, err;
  const int status = chronex::cfggen::run_chroncfg(answers, out, err);
  if (status != 0) return 0;

  chronex::sim::SimPc pc(chronex::sim::SimSetup{});
  chronex::Configuration config;
  chronex::Client client(pc, config);
  try {
    chronex::take_settings(client.machine.console, config, client.run, client.difference_log,
                           client.outcome);
  } catch (const chronex::ProgramEnd& end) {
    chronex::fuzz::violated("chronex reads what chroncfg wrote",
                            pc.console_output() + "\n--- chronex.cfg:\n" + out.str());
  }
  const std::string dial_command = client.config.dialcmd.data();
  const std::string number = std::string(chronex::service_number).insert(3, " ");
  if (dial_command.rfind("ATDManual", 0) != 0 && dial_command.find(number) == std::string::npos) {
    chronex::fuzz::violated("the dial text keeps the service's number", dial_command);
  }
  return 0;
}
