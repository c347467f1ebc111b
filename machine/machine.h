// The machine a run of chronex uses, as the roles it plays.
//
// The client was designed for an IBM PC under MS-DOS: it polls the BIOS
// serial service, reads and sets the DOS clock and the battery-backed CMOS
// clock, writes a printer port's registers directly and talks on the
// console. Each of those is a role with an interface of its own in this
// folder, beside the rules that every machine playing it must keep; here
// they come together, one reference per role, so that each part of the
// client is handed only the roles it uses. The same client runs on a
// simulated PC in virtual time (sim/sim_pc.h) and on Linux
// (platform/linux_pc.h), each of which plays every role.
#ifndef CHRONEX_MACHINE_MACHINE_H_
#define CHRONEX_MACHINE_MACHINE_H_

#include "common/result.h"
#include "machine/clock_zone.h"
#include "machine/cmos_clock.h"
#include "machine/console.h"
#include "machine/dos_clock.h"
#include "machine/inspection.h"
#include "machine/io_ports.h"
#include "machine/line_ownership.h"
#include "machine/reference_clock.h"
#include "machine/serial_port.h"
#include "machine/steady_clock.h"
#include "machine/stop_signal.h"
#include "machine/utc_clock.h"

namespace chronex {

struct Machine {
  // The roles of a PC that plays them all, such as LinuxPc or SimPc. Not
  // explicit: such a PC stands for its machine wherever one is asked for.
  template <typename Pc>
  Machine(Pc& pc)  // NOLINT(google-explicit-constructor)
      : serial(pc),
        line(pc),
        stop(pc),
        dos(pc),
        steady(pc),
        cmos(pc),
        zone(pc),
        ports(pc),
        console(pc),
        refclock(pc),
        utc(pc),
        inspection(pc),
        environment(pc.environment()) {}

  SerialPort& serial;
  LineOwnership& line;
  StopSignal& stop;
  DosClock& dos;
  SteadyClock& steady;
  CmosClock& cmos;
  ClockZone& zone;
  IoPorts& ports;
  Console& console;
  ReferenceClock& refclock;
  UtcClock& utc;
  Inspection& inspection;  // for the check before a first call only
  // Fails when the environment gave the machine a value it cannot use (on
  // Linux, a CHRONEX_REFCLOCK that names no feed): what is wrong and what to
  // change. The run must stop before it opens or dials anything.
  Status environment;
};

}  // namespace chronex

#endif  // CHRONEX_MACHINE_MACHINE_H_
