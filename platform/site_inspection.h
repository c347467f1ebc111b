// What stands behind each role of the Linux PC, found without using it, for
// the check before a site's first call (machine/inspection.h): the serial
// device's kind and whether it is the system's console, whether the clocks
// could be set, the printer ports and the reference-clock feed. Nothing is
// sent, set, written or fed; a device is at most opened and closed again
// where opening it does nothing to it (an RTC, a parport device, a socket
// connected without a datagram).
//
// Each takes the paths it looks at, so that tests give fake trees.
#ifndef CHRONEX_PLATFORM_SITE_INSPECTION_H_
#define CHRONEX_PLATFORM_SITE_INSPECTION_H_

#include <string>

#include "machine/inspection.h"
#include "platform/refclock.h"

namespace chronex {

// The serial device at `path` behind the port named `port_name` ("COM1"),
// chosen as `label` says ("CHRONEX_COM1=/dev/ttyUSB0"). A device that is
// missing, no character device, a virtual console or one of the consoles
// the kernel writes to (`sysfs`/class/tty/console/active) is a problem: a
// call would send modem commands to it. It is not opened.
[[nodiscard]] Finding inspect_serial_device(const std::string& port_name, const std::string& path,
                                            const std::string& label, const std::string& sysfs);

// Whether this process may set the system clock and the RTC: it has
// CAP_SYS_TIME in its effective set.
[[nodiscard]] bool may_set_clocks();

// The machine's own clocks: the system clock (`cmos` false), or the RTC at
// `rtc`, which is opened for writing and closed again. `may_set` as
// may_set_clocks() says.
[[nodiscard]] Finding inspect_system_clock_setting(bool cmos, const std::string& rtc, bool may_set);

// A clock file's clock (`cmos` false: its DOS clock): it can be set when the
// file is missing or regular and its folder takes a new file.
[[nodiscard]] Finding inspect_clock_file_setting(bool cmos, const std::string& path);

// The kernel's parallel ports at 0x378 and 0x3BC, as listed under
// `proc_dir` and opened (not claimed) under `dev_dir`.
[[nodiscard]] Finding inspect_parports(const std::string& proc_dir, const std::string& dev_dir);

// A printer-port file at `path`: it can be used when it, or its folder when
// it is missing, may be written.
[[nodiscard]] Finding inspect_printer_port_file(const std::string& path);

// The feed `target` names (none: there is no feed). A socket is connected
// to but sent nothing; a shared-memory segment is looked up, not made.
[[nodiscard]] Finding inspect_refclock_target(const RefclockTarget* target);

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_SITE_INSPECTION_H_
