/*
 * Carries byte reads and writes at PC printer-port addresses to the kernel's ppdev devices. An
 * address is mapped to its port's base, the base to a parport name through the base-addr files,
 * and the name to a device node, which is opened and claimed at first use. The descriptor then
 * stays in devices_ until the destructor, so later accesses go straight to the ioctl.
 */
#include "platform/parport_devices.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace chronex {
namespace {

constexpr uint16_t kBases[] = {0x378, 0x3BC};

// The base of the port that `address` belongs to, or 0.
uint16_t base_of(uint16_t address) {
  // A port spans base to base + 2: 0x3BE gives 0x3BC, while 0x37B gives 0.
  for (const uint16_t base : kBases) {
    if (address >= base && address <= base + 2) return base;
  }
  return 0;
}

// The first number of a base-addr file (the kernel writes the base and the
// extended-register base, in decimal); -1 when unreadable.
long read_base_address(const std::string& path) {
  const UniqueFile file(std::fopen(path.c_str(), "re"));
  if (file == nullptr) return -1;
  long base = -1;
  if (std::fscanf(file.get(), "%ld", &base) != 1) base = -1;
  return base;
}

}  // namespace

std::string find_parport(const std::string& proc_dir, uint16_t base) {
  const UniqueFolder folder(opendir(proc_dir.c_str()));
  if (folder == nullptr) return "";
  while (const dirent* entry = readdir(folder.get())) {
    const std::string name = entry->d_name;
    if (name.rfind("parport", 0) != 0) continue;
    // An unreadable file gives -1, which no uint16_t base equals, so that port is passed over.
    if (read_base_address(proc_dir + "/" + name + "/base-addr") == base) return name;
  }
  return "";
}

ParportDevices::ParportDevices(std::string proc_dir, std::string dev_dir, Reasons* reasons)
    : proc_dir_(std::move(proc_dir)), dev_dir_(std::move(dev_dir)), reasons_(reasons) {}

// The descriptors close themselves; the claims are given back first.
ParportDevices::~ParportDevices() {
  for (const auto& [base, fd] : devices_) {
    if (fd) ioctl(fd.get(), PPRELEASE);
  }
}

// A failed lookup, open or claim is kept too, as an empty descriptor, so a base is tried only
// once.
int ParportDevices::device(uint16_t base) {
  const auto known = devices_.find(base);
  if (known != devices_.end()) return known->second.get();
  UniqueFd fd;
  const std::string name = find_parport(proc_dir_, base);
  const std::string path = dev_dir_ + "/" + name;
  if (!name.empty()) fd.reset(open(path.c_str(), O_RDWR | O_CLOEXEC));
  // Saved before the message is built, as the string work may change errno.
  const int open_error = errno;
  if (!name.empty() && !fd)
    report_error(reasons_, "cannot open the printer port " + path, open_error, Severity::kWarning);
  if (fd && ioctl(fd.get(), PPCLAIM) != 0) {
    const int claim_error = errno;
    report_error(reasons_, "cannot claim the printer port " + path, claim_error,
                 Severity::kWarning);
    // The entry must stay empty, as the destructor releases every open descriptor as a claimed
    // port.
    fd.reset();
  }
  return (devices_[base] = std::move(fd)).get();
}

uint8_t ParportDevices::port_in(uint16_t address) {
  const uint16_t base = base_of(address);
  const int fd = base == 0 ? -1 : device(base);
  if (fd < 0) return kNoDevice;
  // Indexed by the offset from the base: 0x379 - 0x378 = 1 picks PPRSTATUS.
  static constexpr unsigned long kReads[] = {PPRDATA, PPRSTATUS, PPRCONTROL};
  unsigned char value = kNoDevice;
  if (ioctl(fd, kReads[address - base], &value) != 0) return kNoDevice;
  return value;
}

// A write outside both ports, or to one without a usable device, is dropped.
void ParportDevices::port_out(uint16_t address, uint8_t value) {
  const uint16_t base = base_of(address);
  const int fd = base == 0 ? -1 : device(base);
  if (fd < 0) return;
  unsigned char byte = value;
  // The status register at base + 1 is read-only.
  if (address == base) ioctl(fd, PPWDATA, &byte);
  if (address == base + 2) ioctl(fd, PPWCONTROL, &byte);
}

}  // namespace chronex
