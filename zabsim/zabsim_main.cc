// zabsim: the simulated modem and time service on a pseudo-terminal, in real
// time. Prints the path of the line's slave side, then serves it until the
// carrier drops or zabsim is stopped:
//
//   CHRONEX_COM1=$(path printed by zabsim) chronex
//
// The options are in zabsim_options.h.
#include <sys/prctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "common/file_owners.h"
#include "common/standard_streams.h"
#include "platform/local_time.h"
#include "platform/waiting.h"
#include "zabsim/pty_line.h"
#include "zabsim/zabsim_options.h"

namespace {

// Every line zabsim writes on standard error: its name and `text`.
void complain(const std::string& text) { std::fprintf(stderr, "zabsim: %s\n", text.c_str()); }

}  // namespace

int main(int argc, char* argv[]) {
  using namespace chronex;
  // Before anything is opened: the line must never become standard output.
  if (!fill_standard_streams()) return 1;
  Result<sim::ZabsimOptions> parsed = sim::parse_zabsim_options(argc, argv);
  if (!parsed.ok()) {
    complain(parsed.failure().why + " (zabsim --help shows the options)");
    return 2;
  }
  sim::ZabsimOptions options = std::move(parsed).value();
  if (options.request != sim::ZabsimOptions::Request::kServe) {
    const bool help = options.request == sim::ZabsimOptions::Request::kHelp;
    std::fputs((help ? sim::zabsim_usage() : sim::zabsim_version()).c_str(), stdout);
    return 0;
  }
  // Wake-ups as close to the line's byte times as the kernel allows.
  prctl(PR_SET_TIMERSLACK, 1UL);
  const int64_t start_us = monotonic_now_us();
  if (!options.start_given) {
    options.setup.service_utc_start = sim::from_micros(system_now_us() + options.lead_us);
  }
  sim::PtyLine line(options.setup, start_us, options.fixed_bit_rate);
  if (line.slave_path().empty()) {
    complain(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
    return 1;
  }
  UniqueFile record;
  if (!options.record_path.empty()) {
    record.reset(std::fopen(options.record_path.c_str(), "ab"));
    if (record == nullptr) {
      complain(options.record_path + ": " + std::strerror(errno));
      return 1;
    }
    std::setvbuf(record.get(), nullptr, _IONBF, 0);
    line.on_received = [file = record.get()](uint8_t byte, int64_t) { std::fputc(byte, file); };
  }
  std::printf("%s\n", line.slave_path().c_str());
  std::fflush(stdout);
  line.run();
  return 0;
}
