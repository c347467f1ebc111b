// The printer-port probe and pulse. The control register's bit 0x01 drives
// the strobe line, which the port inverts: writing 0x01 pulls pin 1 low and
// 0x00 lets it return high. Between pulses the register holds 0x00.
//
// The waits are counting loops, not timers: the pulse must follow the end
// character at once, and its width only has to be long enough for the
// equipment to see it.
#include "client/printer_port.h"

namespace chronex {

namespace {

constexpr uint8_t kStrobe = 0x01;
// The five low bits of the control register read back as written.
constexpr uint8_t kControlBits = 0x1F;
constexpr uint16_t kFirstCandidate = 0x37A;   // base 0x378
constexpr uint16_t kSecondCandidate = 0x3BE;  // base 0x3BC

// Steps of the empty loop: to let the register settle in the probe, and the
// width of the pulse.
constexpr int kProbeSteps = 200;
constexpr int kPulseSteps = 3;

void count(int steps) {
  for (volatile int i = 0; i < steps; i = i + 1) {
  }
}

// Reads the candidate's register back after the strobe bit was written.
bool answers(IoPorts& ports, uint16_t control) {
  return (ports.port_in(control) & kControlBits) == kStrobe;
}

uint16_t settle_on(IoPorts& ports, uint16_t control) {
  ports.port_out(control, 0x00);
  return control;
}

}  // namespace

Result<uint16_t> probe_printer_port(IoPorts& ports) {
  ports.port_out(kFirstCandidate, kStrobe);
  count(kProbeSteps);
  if (answers(ports, kFirstCandidate)) return settle_on(ports, kFirstCandidate);
  count(kProbeSteps);
  ports.port_out(kSecondCandidate, kStrobe);
  count(kProbeSteps);
  if (answers(ports, kSecondCandidate)) return settle_on(ports, kSecondCandidate);
  return Failure{"\n printer-port does not respond to pulse.\n pulsing selection disabled."};
}

void pulse_lpt(IoPorts& ports, uint16_t control) {
  ports.port_out(control, kStrobe);
  count(kPulseSteps);
  ports.port_out(control, 0x00);
}

}  // namespace chronex
