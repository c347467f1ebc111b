// chronex on Linux: one call to the time service, on the machine's devices
// as the environment names them (platform/linux_pc.h).
#include <cstdlib>

#include "client/call_length.h"
#include "client/chronex.h"
#include "client/modem_init.h"
#include "common/standard_streams.h"
#include "platform/linux_pc.h"
#include "platform/stop_signals.h"

int main(int argc, char* argv[]) {
  // Before anything is opened: a device must never become standard output.
  if (!chronex::fill_standard_streams()) return 3;
  chronex::install_stop_signals();
  chronex::LinuxPc pc(chronex::setup_from_environment());
  chronex::CallExtras extras;
  if (const char* modem_init = std::getenv(chronex::kModemInitVariable)) {
    extras.modem_init = modem_init;
  }
  if (const char* seconds = std::getenv(chronex::kCallSecondsVariable)) {
    extras.call_seconds = seconds;
  }
  return chronex::run_chronex(pc, argc, argv, extras);
}
