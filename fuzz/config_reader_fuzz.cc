// Fuzzes the reader of chronex.cfg: the input is the whole file, and the
// client runs a whole call with it on the simulated PC, a printer port
// fitted and a service that stops after a few lines.
//
// Properties: the run ends with a known status, and a file that stops the
// run says why on the console and ends with the fatal stop's notice. The
// file's last byte chooses whether the dump (option -d) is printed too.
#include <cstdint>
#include <string>

#include "client/chronex.h"
#include "fuzz/fuzz_support.h"
#include "sim/sim_pc.h"

namespace {

using chronex::fuzz::violated;

bool contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  chronex::fuzz::prepare_scratch_folder(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const chronex::fuzz::InScratchFolder scratch;
  chronex::fuzz::write_file("chronex.cfg",
                            std::string_view(reinterpret_cast<const char*>(data), size));
  chronex::sim::SimSetup setup;
  setup.printer_ports = {0x378, 0x3BC};
  setup.service_stops_after_lines = 20;
  setup.console_input = "y\n";
  chronex::sim::SimPc pc(setup);
  const bool dump = size > 0 && (data[size - 1] & 1) != 0;
  const char* argv[] = {"chronex", dump ? "-d" : "-x"};
  const int status = chronex::run_chronex(pc, 2, argv);

  chronex::fuzz::check_chronex_status(status);
  const std::string& out = pc.console_output();
  if (status == 3 && !contains(out, "Syntax error") && !contains(out, "No response")) {
    violated("a fatal stop says why", out);
  }
  const std::string notice = "Abnormal program termination\r\nchronex: no call: ";
  if (status == 3 && pc.console_errors().rfind(notice, 0) != 0) {
    violated("a fatal stop gives its notice, then says why", pc.console_errors());
  }
  chronex::fuzz::check_summary(pc.console_errors());
  return 0;
}
