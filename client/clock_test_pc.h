// A PC for the tests of the clock handlers: its clocks read exactly what the
// test sets, to the hundredth, and do not move; every setting and every read
// is recorded in order; console output is collected. The simulated PC's DOS
// clock advances in ticks of 1/18.2 s, so it cannot show a reading such as
// 10:30:07.14 that the reports must be checked against.
#ifndef CHRONEX_CLIENT_CLOCK_TEST_PC_H_
#define CHRONEX_CLIENT_CLOCK_TEST_PC_H_

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace chronex {

class ClockTestPc : public Pc {
 public:
  // The readings the clocks give.
  DosTime dos_time;
  DosDate dos_date;
  RtcTime rtc_time;
  RtcDate rtc_date;
  bool rtc_readable = true;
  bool dos_accepts = true;
  bool rtc_accepts = true;

  // What the client did.
  std::string console;
  std::vector<std::string> calls;  // "dos set time 22:10:20.10", "rtc read date", ...
  uint8_t daylight_saving = 0xEE;  // the last DL option given to the CMOS clock

  DosTime dos_get_time() override {
    calls.push_back("dos read time");
    return dos_time;
  }
  DosDate dos_get_date() override {
    calls.push_back("dos read date");
    return dos_date;
  }
  bool dos_set_time(const DosTime& t) override {
    calls.push_back(
        text("dos set time %02d:%02d:%02d.%02d", t.hour, t.minute, t.second, t.hundredths));
    return dos_accepts;
  }
  bool dos_set_date(const DosDate& d) override {
    calls.push_back(text("dos set date %04d-%02d-%02d", d.year, d.month, d.day));
    return dos_accepts;
  }
  bool rtc_read_time(RtcTime* t) override {
    calls.push_back("rtc read time");
    *t = rtc_time;
    return rtc_readable;
  }
  bool rtc_read_date(RtcDate* d) override {
    calls.push_back("rtc read date");
    *d = rtc_date;
    return rtc_readable;
  }
  bool rtc_set_time(const RtcTime& t, uint8_t dl) override {
    calls.push_back(text("rtc set time %02x:%02x:%02x", t.hour, t.minute, t.second));
    daylight_saving = dl;
    return rtc_accepts;
  }
  bool rtc_set_date(const RtcDate& d) override {
    calls.push_back(text("rtc set date %02x%02x-%02x-%02x", d.century, d.year, d.month, d.day));
    return rtc_accepts;
  }
  void console_write(std::string_view t) override { console += t; }

  // Nothing else is used by the clock handlers.
  uint8_t serial_init(int, uint8_t) override { return 0; }
  void serial_send(int, uint8_t) override {}
  uint8_t serial_receive(int) override { return 0; }
  void serial_begin_read(int) override {}
  bool serial_wait_receive(int, SerialStatus*) override { return false; }
  bool serial_wait_transmit(int) override { return false; }
  void wait_ticks(int) override {}
  uint8_t port_in(uint16_t) override { return 0xFF; }
  void port_out(uint16_t, uint8_t) override {}
  void console_error(std::string_view) override {}
  int console_read_char() override { return -1; }

 private:
  template <typename... Args>
  static std::string text(const char* format, Args... args) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
  }
};

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CLOCK_TEST_PC_H_
