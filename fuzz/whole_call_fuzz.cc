// Fuzzes a whole call on the simulated PC with its modem and service: the
// input chooses the configuration, the modem's answer to the dial, when the
// carrier drops, when the service falls silent (always within 40 lines: with
// pulses on, a service that never stops keeps the call going for ever), and
// the text of the service's lines.
//
// Input: configuration, dial result, carrier loss, service stop; then the
// service's lines in order, separated by 0xFF bytes, each replacing the line
// the service would have sent (an empty one keeps it).
//
// Properties: the run ends with a known status and its summary; nothing but
// printable characters, CR, LF and TAB reaches the console, whatever the
// line sends.
#include <cstdint>
#include <string>
#include <vector>

#include "client/chronex.h"
#include "fuzz/fuzz_support.h"
#include "sim/sim_pc.h"

namespace {

using chronex::sim::DialResult;

// Settings that lead through every phase of a call: modem or manual dialing,
// echoing or blind modem, 1200 or 300 bit/s, pulses, setting and the log.
constexpr const char* kConfigs[] = {
    "T9,5550142\r\n1ehysa\r\nm\r\n1\r\n1", "T5550142\r\n1bhnsn\r\n-5\r\n0\r\n1",
    "P5550142\r\n1elyda\r\nz\r\n1\r\n0",   "Manual Dialing\r\n1ehysa\r\n+2\r\n1\r\n1",
    "T5550142\r\n2ehysa\r\nm\r\n1\r\n1",   "Manual\r\n1blnsn\r\nc\r\n1\r\n1",
};
constexpr DialResult kDialResults[] = {
    DialResult::kConnect,    DialResult::kConnect,  DialResult::kBusy,  DialResult::kNoCarrier,
    DialResult::kNoDialtone, DialResult::kNoAnswer, DialResult::kError, DialResult::kNone};

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\xff', start)) != std::string_view::npos; start = end + 1) {
    lines.emplace_back(text.substr(start, end - start));
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  chronex::fuzz::prepare_scratch_folder(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const chronex::fuzz::InScratchFolder scratch;
  chronex::fuzz::Input in(data, size);
  chronex::fuzz::write_file("chronex.cfg", kConfigs[in.byte() % std::size(kConfigs)]);
  chronex::sim::SimSetup setup;
  setup.printer_ports = {0x378};
  setup.console_input = in.flag() ? "y\n" : "n\n";
  setup.dial_result = kDialResults[in.byte() % std::size(kDialResults)];
  const int loss = in.byte();
  setup.carrier_lost_after_lines = loss < 64 ? loss : -1;
  setup.service_stops_after_lines = in.in_range(0, 40);
  setup.on_line_at_start = in.flag();
  const std::vector<std::string> lines = split_lines(in.rest());
  setup.rewrite_line = [&lines](int n, std::string line) {
    if (static_cast<size_t>(n) < lines.size() && !lines[n].empty()) return lines[n];
    return line;
  };
  chronex::sim::SimPc pc(setup);
  const char* argv[] = {"chronex"};
  const int status = chronex::run_chronex(pc, 1, argv);

  chronex::fuzz::check_chronex_status(status);
  chronex::fuzz::check_console_safe(pc.console_output());
  chronex::fuzz::check_summary(pc.console_errors());
  return 0;
}
