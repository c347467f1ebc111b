// Stop signals on Linux: SIGINT, SIGTERM, SIGHUP and SIGQUIT end a run of
// chronex cleanly instead of leaving the modem off hook. SIGHUP and SIGINT
// that were ignored when chronex started (nohup, a job started in the
// background) stay ignored.
//
// The first signal is only noted: the waits of the Linux PC return early
// while it is pending, and the client takes it (take_stop_signal) and ends
// the call as a hang-up would, with full waits again. A second signal, the
// user insisting, ends the program at once from the handler: every serial
// device that was set up drops DTR and gets its own settings back (as
// line_settings.h gives them, without local echo), every lock file is
// removed, the summary line prepared for it is written on standard error
// (given a second at most, so that a terminal that takes nothing cannot
// hold the end up), and the program exits with 128 + the signal number.
// SIGPIPE is ignored, so standard output closed under us (chronex | head)
// does not end the call; the write fails instead. SIGXFSZ is ignored too: a
// file grown beyond the file-size limit fails its write with EFBIG, which is
// reported like a full disk after a normal hang-up.
#ifndef CHRONEX_PLATFORM_STOP_SIGNALS_H_
#define CHRONEX_PLATFORM_STOP_SIGNALS_H_

#include <termios.h>

#include <string>

namespace chronex {

// Installs the handlers; the shipped program does, tests need not.
void install_stop_signals();

// The signal that asked to stop and has not been taken yet, or 0.
[[nodiscard]] int stop_signal_pending();

// Returns the pending signal, or 0, and marks it taken.
[[nodiscard]] int take_stop_signal();

// Records a serial device (open as `fd`, with the settings to give it back),
// and a lock file, for the second signal to undo; and forgets them again.
void guard_serial_device(int fd, const termios& given_back);
void unguard_serial_device(int fd);
void guard_lock_file(const std::string& path);
void unguard_lock_file(const std::string& path);
// The whole line, as standard error is to get it, that the second signal
// writes; a longer one than fits (512 bytes) is cut.
void arm_insistent_stop_line(const std::string& line);

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_STOP_SIGNALS_H_
