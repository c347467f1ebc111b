// Fuzzes the client against a serial port that delivers raw bytes: no modem
// and no service, just what the input says arrives, the modem's answers
// included, with silent periods and dropped modem signals in between.
//
// Input: the configuration, the modem status at initialisation, whether the
// transmitter is stuck; then the line. In the line, 0xFE k is k % 8 wait
// periods of silence, 0xFD drops (or raises again) every modem signal, any
// other byte arrives as it is. After the end of the input the line is silent.
//
// Properties: the run ends with a known status; nothing but printable
// characters, CR, LF and TAB reaches the console, whatever the line sends.
#include <cstdint>
#include <string>

#include "client/chronex.h"
#include "fuzz/fuzz_support.h"
#include "sim/sim_pc.h"

namespace {

constexpr uint8_t kSilence = 0xFE;
constexpr uint8_t kToggleSignals = 0xFD;
constexpr uint8_t kAllSignals = chronex::kModemCts | chronex::kModemDsr | chronex::kModemCarrier;

constexpr const char* kConfigs[] = {
    "T9,5550142\r\n1ehysa\r\nm\r\n1\r\n1", "T5550142\r\n1bhnsn\r\n-5\r\n0\r\n1",
    "P5550142\r\n1elyda\r\nz\r\n1\r\n0",   "Manual Dialing\r\n1ehysa\r\n+2\r\n1\r\n1",
    "Manual\r\n1blysn\r\nc\r\n1\r\n1",
};

// The simulated PC's clocks, console and printer port, with the serial port
// replaced by the input.
class RawLinePc : public chronex::sim::SimPc {
 public:
  RawLinePc(chronex::sim::SimSetup setup, uint8_t init_status, bool stuck, std::string_view line)
      : SimPc(std::move(setup)), init_status_(init_status), stuck_(stuck), line_(line) {}

  uint8_t serial_init(int, uint8_t) override { return init_status_; }
  void serial_send(int, uint8_t) override {}
  bool serial_wait_transmit(int) override { return !stuck_; }
  void serial_begin_read(int) override {}
  uint8_t serial_receive(int) override {
    ready_ = false;
    return byte_;
  }
  bool serial_wait_receive(int, chronex::SerialStatus* status) override {
    if (!ready_) next();
    status->line = (ready_ ? chronex::kLineDataReady : 0) | chronex::kLineTransmitterEmpty;
    status->modem = signals_ ? kAllSignals : 0;
    if (!ready_) wait_ticks(18);  // one wait period of silence
    return ready_;
  }

 private:
  // Takes the next byte of the line, or one period of silence.
  void next() {
    if (silent_periods_ > 0) {
      --silent_periods_;
      return;
    }
    while (pos_ < line_.size()) {
      const uint8_t c = static_cast<uint8_t>(line_[pos_++]);
      if (c == kToggleSignals) {
        signals_ = !signals_;
      } else if (c == kSilence) {
        silent_periods_ = pos_ < line_.size() ? static_cast<uint8_t>(line_[pos_++]) % 8 : 0;
        return;
      } else {
        byte_ = c;
        ready_ = true;
        return;
      }
    }
  }

  uint8_t init_status_;
  bool stuck_;
  std::string_view line_;
  size_t pos_ = 0;
  int silent_periods_ = 0;
  bool signals_ = true;
  bool ready_ = false;
  uint8_t byte_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  chronex::fuzz::prepare_scratch_folder(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const chronex::fuzz::InScratchFolder scratch;
  chronex::fuzz::Input in(data, size);
  chronex::fuzz::write_file("chronex.cfg", kConfigs[in.byte() % std::size(kConfigs)]);
  const uint8_t init_status = in.byte() & kAllSignals;
  const bool stuck = (in.byte() & 0x0F) == 0x0F;
  chronex::sim::SimSetup setup;
  setup.printer_ports = {0x378};
  setup.console_input = "y\n";
  RawLinePc pc(setup, init_status, stuck, in.rest());
  const char* argv[] = {"chronex"};
  const int status = chronex::run_chronex(pc, 1, argv);

  chronex::fuzz::check_chronex_status(status);
  chronex::fuzz::check_console_safe(pc.console_output());
  return 0;
}
