// The kernel's parallel ports, reached through their ppdev character devices.
//
// The client addresses a printer port by its I/O addresses: data at the base,
// status at base + 1, control at base + 2, for the bases 0x378 and 0x3BC. The
// kernel lists the base address of each of its parport devices under
// /proc/sys/dev/parport/<name>/base-addr; the device /dev/<name> behind a
// base is opened and claimed at its first use and kept for the run. A base
// with no device, or one that cannot be opened or claimed, reads 0xFF.
#ifndef CHRONEX_PLATFORM_PARPORT_DEVICES_H_
#define CHRONEX_PLATFORM_PARPORT_DEVICES_H_

#include <map>
#include <string>

#include "common/file_owners.h"
#include "common/reasons.h"
#include "platform/printer_ports.h"

namespace chronex {

// The name of the parport device ("parport0") whose base address is `base`,
// as listed under `proc_dir`; empty when none is.
[[nodiscard]] std::string find_parport(const std::string& proc_dir, uint16_t base);

class ParportDevices : public IoPorts {
 public:
  // A device that cannot be opened or claimed is reported to `reasons` when
  // there is one.
  ParportDevices(std::string proc_dir, std::string dev_dir, Reasons* reasons = nullptr);
  ~ParportDevices() override;
  ParportDevices(const ParportDevices&) = delete;
  ParportDevices& operator=(const ParportDevices&) = delete;

  [[nodiscard]] uint8_t port_in(uint16_t address) override;
  void port_out(uint16_t address, uint8_t value) override;

 private:
  // The claimed device behind the port at `base`, or -1.
  [[nodiscard]] int device(uint16_t base);

  std::string proc_dir_;
  std::string dev_dir_;
  Reasons* reasons_;
  std::map<uint16_t, UniqueFd> devices_;  // base address -> claimed device, or none
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_PARPORT_DEVICES_H_
