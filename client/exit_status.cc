/*
 * Turns an exit status into a short phrase for a person; the phrases are string literals, so the
 * caller never frees the result.
 */
#include "client/exit_status.h"

namespace chronex {

const char* status_meaning(int status) {
  switch (status) {
    case 0:
      return "it did all chronex.cfg asked for";
    case kExitNoModemSignals:
      return "the modem showed no CTS or DSR";
    case kExitLogLost:
      return "chronex.dif could not be opened or written";
    case kExitFatal:
      return "a fatal stop: chronex.cfg malformed, or the modem did not answer";
    case kExitNoTimeCode:
      return "an action went without a usable time code, or the feed got no sample";
    case kExitClockNotSet:
      return "a clock refused its setting or could not be read";
    case kExitDeviceLocked:
      return "the serial device was in use by another process";
    case kExitBadEnvironment:
      return "an environment variable held a value that cannot be used";
    case kExitNoConnection:
      return "no connection";
  }
  // Reached by values without a case above: 130, which is 128 plus signal 2, counts as a signal,
  // while 128 itself and negative values are unknown.
  if (status > kExitSignalBase) return "stopped by a signal";
  return "an unknown status";
}

}  // namespace chronex
