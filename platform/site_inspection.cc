/*
 * Looks at the devices, files and feeds a call would use and describes each in a Finding: what it
 * is, a problem that stands in the way, or a caution that does not. The inspections share no state
 * and can run in any order; the caller passes in the paths and, for the machine's clocks, the
 * answer of may_set_clocks(). Within an inspection the checks run from the most basic to the most
 * specific, and a problem mostly ends it, so the text names the first obstacle met. The
 * shared-memory checks follow the same rules as ShmRefclock, which does the real writing.
 */
#include "platform/site_inspection.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "common/file_kind.h"
#include "common/file_owners.h"
#include "platform/clock_file.h"
#include "platform/parport_devices.h"
#include "platform/shm_refclock.h"

namespace chronex {
namespace {

std::string errno_text(int error) { return std::strerror(error); }

// The path with its links resolved, or `path` itself when it cannot be.
std::string real_path(const std::string& path) {
  // With a null buffer realpath allocates the result, which has to be released with free; it is
  // copied into a string before that.
  char* resolved = realpath(path.c_str(), nullptr);
  // A missing file therefore keeps the name it was given, and the caller's own check finds out why
  // it cannot be used.
  if (resolved == nullptr) return path;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

bool starts_with(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// What a device below /dev is, by the kernel's name for it ("ttyS0",
// "pts/3"); empty for a kind a call should not meet.
struct DeviceKind {
  const char* prefix;
  const char* words;
  bool daily_unit_may_open;  // chronex.service's DeviceAllow= lets it through
};
// No prefix here begins another one, so a name matches one entry at most and the order of the
// table does not matter.
constexpr DeviceKind kSerialKinds[] = {
    {"ttyS", "a serial port (a UART)", true},     {"ttyUSB", "a USB serial adapter", true},
    {"ttyACM", "a USB modem (CDC ACM)", true},    {"pts/", "a pseudo-terminal", true},
    {"ttyAMA", "a serial port (a UART)", false},  {"ttymxc", "a serial port (a UART)", false},
    {"rfcomm", "a Bluetooth serial link", false},
};

// The names of the consoles the kernel writes to, as sysfs lists them
// ("tty0 ttyS0"), with spaces around each.
std::string console_names(const std::string& sysfs) {
  std::ifstream file(sysfs + "/class/tty/console/active");
  std::string names;
  std::getline(file, names);
  // The spaces make a search match whole names: " ttyS1 " is not found in " tty0 ttyS10 ". When
  // the file cannot be read the result is two spaces, which match no device.
  return " " + names + " ";
}

bool is_virtual_console(const std::string& name) {
  if (name == "console" || name == "tty") return true;
  if (!starts_with(name, "tty") || name.size() == 3) return false;
  // Digits alone must follow "tty": "tty1" is a virtual console, while "ttyS0" and "ttyUSB0" stop
  // at their first letter and are not.
  return name.find_first_not_of("0123456789", 3) == std::string::npos;
}

}  // namespace

// Adds to `what` as it learns more and returns at the first problem, so a caution is set only for
// a device without one. Both console cases also set hands_off.
Finding inspect_serial_device(const std::string& port_name, const std::string& path,
                              const std::string& label, const std::string& sysfs) {
  Finding finding;
  const std::string device = real_path(path);
  finding.what = port_name + ": " + (label.empty() ? path : label);
  if (device != path) finding.what += ", which leads to " + device;
  const std::string variable = "CHRONEX_" + port_name;
  const std::string choose = "set " + variable + " to the modem's device";
  struct stat st {};
  if (stat(device.c_str(), &st) != 0) {
    // Saved at once, because building the strings below may change errno.
    const int error = errno;
    finding.what += ", not there";
    finding.problem = "there is no serial device " + path + " (" + errno_text(error) +
                      "): " + choose + " (ls /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*)";
    return finding;
  }
  if (!S_ISCHR(st.st_mode)) {
    finding.what += std::string(", ") + file_kind(st.st_mode);
    finding.problem = path + " is " + file_kind(st.st_mode) + ", not a serial device: " + choose;
    return finding;
  }
  // "/dev/pts/3" becomes "pts/3", the form that both the table and the kernel's console list use.
  // A device outside /dev keeps its full path and so matches neither.
  const std::string name = starts_with(device, "/dev/") ? device.substr(5) : device;
  // Judged by name, before sysfs is asked: the kernel's list holds the consoles it writes to, and
  // a virtual console such as tty5 need not be among them.
  if (is_virtual_console(name)) {
    finding.what += ", a console of this machine";
    finding.hands_off = true;
    finding.problem = path + " is a console of this machine, not a modem: a call would send it " +
                      "modem commands; " + choose;
    return finding;
  }
  const DeviceKind* kind = nullptr;
  for (const DeviceKind& candidate : kSerialKinds) {
    if (starts_with(name, candidate.prefix)) kind = &candidate;
  }
  finding.what += std::string(", ") + (kind != nullptr ? kind->words : "a character device");
  if (console_names(sysfs).find(" " + name + " ") != std::string::npos) {
    finding.what += ", the system's console";
    finding.hands_off = true;
    finding.problem = path + " is the system's console (the kernel writes its messages there, " +
                      "and a login may wait on it): a call would send it modem commands; " + choose;
    return finding;
  }
  // A device can be recognised and still need the drop-in: ttyAMA0 is described as a UART, but its
  // table entry says the daily unit does not let it through. An unknown kind gets the same
  // caution.
  if (kind == nullptr || !kind->daily_unit_may_open) {
    finding.caution =
        "the daily unit opens only serial ports ttyS*, USB adapters ttyUSB* and "
        "ttyACM*, and pseudo-terminals: for " +
        path + " give chronex.service a DeviceAllow= line in a drop-in";
  }
  return finding;
}

bool may_set_clocks() {
  // Version 3 of the interface reports capabilities in two 32-bit words, hence the array below;
  // pid 0 means the calling process.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  // CAP_SYS_TIME is capability 25, so the macros pick bit 25 of the first word. The effective set
  // is the one the kernel checks when a clock is set.
  return (data[CAP_TO_INDEX(CAP_SYS_TIME)].effective & CAP_TO_MASK(CAP_SYS_TIME)) != 0;
}

Finding inspect_system_clock_setting(bool cmos, const std::string& rtc, bool may_set) {
  Finding finding;
  const char* lacking =
      "setting it needs root or the capability CAP_SYS_TIME, which chronex "
      "does not have here";
  if (!cmos) {
    finding.what = "the computer clock is the system clock";
    if (!may_set) finding.problem = lacking;
    return finding;
  }
  finding.what = "the CMOS clock is the RTC " + rtc;
  // Opening for writing lets the device's permissions show, without a request that would change
  // the time. A failed open is reported ahead of a missing capability.
  const UniqueFd fd(open(rtc.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    finding.problem = "cannot open the RTC " + rtc + " for setting: " + errno_text(errno);
  } else if (!may_set) {
    finding.problem = lacking;
  }
  return finding;
}

Finding inspect_clock_file_setting(bool cmos, const std::string& path) {
  Finding finding;
  finding.what = std::string(cmos ? "the CMOS clock" : "the computer clock") +
                 " is the virtual clock \"" + (cmos ? "cmos" : "dos") + "\" of the clock file " +
                 path;
  // For a link, the folder that matters is the one holding the real file, since the new file is
  // written there.
  const std::string target = real_path(path);
  const Status usable = clock_file_usable(target);
  if (!usable.ok()) {
    finding.problem =
        "the clock file " + path + " is " + usable.failure().why + ", not a regular file";
    return finding;
  }
  const size_t slash = target.rfind('/');
  // "/var/clock" gives "/var", "/clock" gives "/" and a bare "clock" gives ".".
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  // Making a file needs both write and search permission on its folder.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    finding.problem = "setting it writes a new clock file in " + folder +
                      ", which takes none: " + errno_text(errno);
  }
  return finding;
}

Finding inspect_parports(const std::string& proc_dir, const std::string& dev_dir) {
  Finding finding;
  std::string found;
  std::string failures;
  for (const uint16_t base : {uint16_t{0x378}, uint16_t{0x3BC}}) {
    char at[16];
    std::snprintf(at, sizeof at, "0x%X", base);
    const std::string name = find_parport(proc_dir, base);
    if (name.empty()) continue;
    const std::string device = dev_dir + "/" + name;
    const UniqueFd fd(open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    // One port that does not open is no problem yet, since the other may; the reason is kept until
    // both have been tried.
    if (!fd) {
      failures += std::string(failures.empty() ? "" : "; ") + "cannot open " + device + " (" + at +
                  "): " + errno_text(errno);
      continue;
    }
    found += std::string(found.empty() ? "" : ", ") + device + " at " + at;
  }
  // One usable port is enough, so failures of the other are a caution, which stays empty when
  // there were none.
  if (!found.empty()) {
    finding.what = "the printer port: " + found;
    finding.caution = failures;
    return finding;
  }
  finding.what = "no printer port that chronex can open at 0x378 or 0x3BC";
  // Tells two cases apart: ports that are listed but do not open, and no port listed at either
  // address.
  finding.problem = failures.empty() ? "the kernel lists no parallel port at 0x378 or 0x3BC (" +
                                           proc_dir + "; is the parport_pc module loaded?)"
                                     : failures;
  return finding;
}

Finding inspect_printer_port_file(const std::string& path) {
  Finding finding;
  finding.what = "the printer port is the file " + path + " (CHRONEX_LPT), at 0x378";
  struct stat st {};
  // An existing file needs write permission on itself alone; the folder counts only when the file
  // has yet to be made.
  if (stat(path.c_str(), &st) == 0) {
    if (access(path.c_str(), W_OK) != 0) {
      finding.problem = "cannot write the printer-port file " + path + ": " + errno_text(errno);
    }
    return finding;
  }
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    finding.problem = "cannot make the printer-port file " + path + ": " + errno_text(errno);
  }
  return finding;
}

namespace {

Finding inspect_socket(const std::string& path) {
  Finding finding;
  finding.what = "samples go to the socket " + path + " (CHRONEX_REFCLOCK=sock:" + path + ")";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    finding.problem = "there is no socket " + path + " (" + errno_text(errno) +
                      "): is chronyd running, with \"refclock SOCK " + path + "\"?";
    return finding;
  }
  if (!S_ISSOCK(st.st_mode)) {
    finding.problem = path + " is " + file_kind(st.st_mode) + ", not a socket";
    return finding;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const UniqueFd fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  // Connecting a datagram socket sends nothing; it only asks whether a
  // datagram could go there.
  if (!fd || connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // ECONNREFUSED means that the socket file exists but no process has it bound, as happens when
    // a daemon has ended and left its file behind.
    finding.problem = "a sample could not be sent to " + path + ": " + errno_text(errno) +
                      (errno == ECONNREFUSED ? " (nobody reads it: is chronyd running?)" : "");
  }
  return finding;
}

// Repeats the lookup and checks of ShmRefclock::attach() without creating or attaching. What would
// make attach() refuse the segment is a problem here; what it would only warn about is a caution.
Finding inspect_shared_memory(int unit) {
  Finding finding;
  char key_text[16];
  // Unit 2 gives the key 0x4e545032.
  std::snprintf(key_text, sizeof key_text, "0x%08x", kShmKeyBase + unit);
  finding.what = "samples go to the NTP shared-memory segment of unit " + std::to_string(unit) +
                 " (key " + key_text + ")";
  // Without IPC_CREAT this makes nothing, and size 0 accepts a segment of whatever size, so the
  // size is compared below.
  const int id = shmget(kShmKeyBase + unit, 0, 0);
  shmid_ds status{};
  if (id < 0 && errno == ENOENT) {
    // Only a caution, since the first sample creates the segment; whether a daemon reads this unit
    // cannot be seen from here.
    finding.caution =
        "there is no segment yet: the call makes it (" + std::to_string(sizeof(ShmTime)) +
        " bytes, mode 0600), but the time daemon must read unit " + std::to_string(unit);
    return finding;
  }
  if (id < 0 || shmctl(id, IPC_STAT, &status) != 0) {
    finding.problem = "the segment cannot be used: " + errno_text(errno);
    return finding;
  }
  if (status.shm_segsz != sizeof(ShmTime)) {
    finding.problem = "the segment is " + std::to_string(status.shm_segsz) + " bytes, not the " +
                      std::to_string(sizeof(ShmTime)) + " of a clock's record";
    return finding;
  }
  if ((status.shm_perm.mode & 0002) != 0 ||
      (status.shm_perm.uid != geteuid() && status.shm_perm.uid != 0)) {
    finding.caution =
        "others than chronex can write the segment, and feed the time daemon "
        "through it";
  }
  return finding;
}

}  // namespace

Finding inspect_refclock_target(const RefclockTarget* target) {
  if (target == nullptr) return {"no reference-clock feed (CHRONEX_REFCLOCK unset)", "", ""};
  if (target->kind == RefclockTarget::Kind::kSock) return inspect_socket(target->path);
  return inspect_shared_memory(target->unit);
}

}  // namespace chronex
