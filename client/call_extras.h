// What the environment adds to a run of chronex, besides the machine: the
// values of the variables that the client itself reads (the machine reads
// its own, such as CHRONEX_REFCLOCK).
#ifndef CHRONEX_CLIENT_CALL_EXTRAS_H_
#define CHRONEX_CLIENT_CALL_EXTRAS_H_

#include <string>

namespace chronex {

struct CallExtras {
  // CHRONEX_MODEM_INIT as it was set (modem_init.h); empty: none. A value
  // that is no command stops the run before it starts.
  std::string modem_init;
  // CHRONEX_CALL_SECONDS as it was set (call_length.h); empty: none. A value
  // that is no length stops the run before it starts.
  std::string call_seconds;
};

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CALL_EXTRAS_H_
