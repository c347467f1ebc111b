// The request to stop: a signal from the user or the system that the run is
// to end early, with the call hung up as it should be.
#ifndef CHRONEX_MACHINE_STOP_SIGNAL_H_
#define CHRONEX_MACHINE_STOP_SIGNAL_H_

#include <string_view>

namespace chronex {

class StopSignal {
 public:
  virtual ~StopSignal() = default;

  // The number of the signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) that asked
  // the program to stop, or 0. Once returned it is taken: waits run their
  // full length again, so the call can be ended with the guard times the
  // modem needs. While a stop is pending, waits return early.
  [[nodiscard]] virtual int take_stop_signal() = 0;

  // The run's summary, as it stands once a stop was taken, for a second
  // signal that ends the program at once, before the call is ended: it is
  // written then, with word that the second signal ended it.
  virtual void prepare_insistent_stop(std::string_view summary) = 0;
};

}  // namespace chronex

#endif  // CHRONEX_MACHINE_STOP_SIGNAL_H_
