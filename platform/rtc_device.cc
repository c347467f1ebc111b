/*
 * Reads and sets a Linux real-time clock with one ioctl per call, and works out from sysfs where
 * in the second a write belongs. Reading and writing share one helper that opens the device in the
 * mode the request needs; its status goes to the optional reasons sink and is then turned into an
 * empty value or false. No descriptor is kept between calls.
 */
#include "platform/rtc_device.h"

#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "common/file_owners.h"
#include "platform/system_failure.h"

namespace chronex {
namespace {

// One ioctl on the device, opened for just this call. Fails with
// `not_opened` or `refused`, then the path and the system's reason.
Status rtc_ioctl(const std::string& path, int mode, unsigned long request, rtc_time* fields,
                 const char* not_opened, const char* refused) {
  const UniqueFd fd(open(path.c_str(), mode | O_CLOEXEC));
  if (!fd) return system_failure(not_opened + path, errno);
  if (ioctl(fd.get(), request, fields) != 0) return system_failure(refused + path, errno);
  return ok_status();
}

void report(Reasons* reasons, const Status& done) {
  if (reasons != nullptr && !done.ok()) reasons->report(done.failure().why);
}

}  // namespace

int64_t rtc_write_phase_us(const std::string& path, const std::string& sysfs) {
  std::error_code error;
  // Links are resolved first because sysfs lists the device under its kernel name: /dev/rtc
  // leading to /dev/rtc0 gives class/rtc/rtc0/name. A name file that cannot be read leaves the
  // name empty, which ends as kAnyMoment.
  const std::filesystem::path device = std::filesystem::canonical(path, error);
  if (error) return RtcDevice::kAnyMoment;
  std::ifstream file(sysfs + "/class/rtc/" + device.filename().string() + "/name");
  std::string name;
  std::getline(file, name);
  // Newer kernels name the device after the driver ("rtc_cmos rtc_cmos").
  return name.rfind("rtc_cmos", 0) == 0 ? 500000 : RtcDevice::kAnyMoment;
}

std::optional<LocalTime> LinuxRtc::read() {
  rtc_time fields{};
  const Status read = rtc_ioctl(path_, O_RDONLY, RTC_RD_TIME, &fields, "cannot open the RTC ",
                                "cannot read the RTC ");
  report(reasons_, read);
  if (!read.ok()) return std::nullopt;
  return fields_of(fields);
}

bool LinuxRtc::write(const LocalTime& time) {
  rtc_time fields = broken_down<rtc_time>(time);
  const Status set = rtc_ioctl(path_, O_WRONLY, RTC_SET_TIME, &fields,
                               "cannot open the RTC for setting ", "cannot set the RTC ");
  report(reasons_, set);
  return set.ok();
}

}  // namespace chronex
