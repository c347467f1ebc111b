#include "platform/rtc_device.h"

#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "common/file_owners.h"

namespace chronex {
namespace {

// One ioctl on the device, opened for just this call. Returns 0 or the
// errno of the failure; `*opened` says whether the open succeeded.
int rtc_ioctl(const std::string& path, int mode, unsigned long request, rtc_time* fields,
              bool* opened) {
  const UniqueFd fd(open(path.c_str(), mode | O_CLOEXEC));
  *opened = fd.valid();
  if (!fd) return errno;
  return ioctl(fd.get(), request, fields) == 0 ? 0 : errno;
}

}  // namespace

int64_t rtc_write_phase_us(const std::string& path, const std::string& sysfs) {
  std::error_code error;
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
  bool opened = false;
  const int error = rtc_ioctl(path_, O_RDONLY, RTC_RD_TIME, &fields, &opened);
  if (error != 0) {
    report_error(reasons_, (opened ? "cannot read the RTC " : "cannot open the RTC ") + path_,
                 error);
    return std::nullopt;
  }
  return fields_of(fields);
}

bool LinuxRtc::write(const LocalTime& time) {
  rtc_time fields = broken_down<rtc_time>(time);
  bool opened = false;
  const int error = rtc_ioctl(path_, O_WRONLY, RTC_SET_TIME, &fields, &opened);
  if (error != 0) {
    report_error(reasons_,
                 (opened ? "cannot set the RTC " : "cannot open the RTC for setting ") + path_,
                 error);
    return false;
  }
  return true;
}

}  // namespace chronex
