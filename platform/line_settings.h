// The settings a serial device is given back when a run is done with it, on
// every way out: the normal release and the end at once on a second stop
// signal.
//
// They are the device's own, as the run found them, with two changes:
// - HUPCL, so that closing the device drops DTR and a modem that still
//   stands on line hangs up.
// - No local echo (ECHO, ECHONL off). The device stays open for a moment
//   after they are set, and another process may hold it open longer. With
//   echo, every byte the modem sends meanwhile (the rest of its answer to
//   the hang-up's last command, a later RING or NO CARRIER) would go back
//   to it from the kernel, a received CR as CR LF: bytes the modem takes as
//   a new command line after the hang-up. A port as the kernel sets it up
//   at boot does echo, so without this change the first call after a boot
//   would leave such a window at its end.
// Everything else stays as found, for the next user of the port: speed,
// framing, canonical mode, the CR/LF mappings and flow control. The
// mappings only change what is received or written, and nothing is written
// once the settings are back; IXOFF sends a stop character only when the
// input queue has nearly filled (some 4 KiB), which the moment to the close
// never brings.
//
// What the modem sent that was not read is discarded before the settings
// change: it answers this run's commands, and a process that holds the
// device open is not to read it, mapped to lines, as its own.
#ifndef CHRONEX_PLATFORM_LINE_SETTINGS_H_
#define CHRONEX_PLATFORM_LINE_SETTINGS_H_

#include <termios.h>

namespace chronex {

// The settings to give back to a device found with `found`.
[[nodiscard]] termios settings_to_give_back(const termios& found);

// Discards the device's unread input, then sets `settings` at once. Only
// async-signal-safe calls: the second stop signal's handler uses it.
void give_back_settings(int fd, const termios& settings);

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_LINE_SETTINGS_H_
