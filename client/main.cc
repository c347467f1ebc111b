// chronex on Linux: one call to the time service, on the machine's devices
// as the environment names them (platform/linux_pc.h).
#include <cstdio>

#include "client/chronex.h"
#include "platform/linux_pc.h"
#include "platform/stop_signals.h"

int main(int argc, char* argv[]) {
  const chronex::LinuxPcSetup setup = chronex::setup_from_environment();
  // A feed that names nothing is refused before any device is opened or any
  // number dialed: a call that fed nobody would look like one that worked.
  if (!setup.refclock_error.empty()) {
    std::fputs(setup.refclock_error.c_str(), stderr);
    return chronex::kExitBadRefclock;
  }
  chronex::install_stop_signals();
  chronex::LinuxPc pc(setup);
  return chronex::run_chronex(pc, argc, argv);
}
