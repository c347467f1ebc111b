// The line to the modem, over the BIOS-like serial service of the PC.
#include "client/modem_line.h"

#include <algorithm>

#include "client/console_output.h"

namespace chronex {

namespace {

// DOS clock ticks in wait_second: 18 of 1/18.2 s, about 0.99 s.
constexpr int kTicksPerWaitSecond = 18;

}  // namespace

void send_string(ModemLine& line, const char* text) {
  SerialPort& serial = line.serial;
  for (const char* p = text; *p != '\0'; ++p) {
    check_stop(line);
    if (!serial.serial_wait_transmit(line.port)) {
      print(line.console, "\n Write failed. Modem not ready.");
      return;
    }
    serial.serial_send(line.port, static_cast<uint8_t>(*p));
  }
}

namespace {

// The read of read_line and read_on; `reading_port` is true when the read
// takes up where the last one stopped.
int read_bytes(ModemLine& line, char* buffer, int size, uint8_t end1, uint8_t end2, uint8_t end3,
               int wait_periods, std::string* raw, bool reading_port) {
  SerialPort& serial = line.serial;
  const int port = line.port;
  const int length_limit = std::min(size, kLineBufferSize) - 1;
  int stored = 0;
  int periods_used = 0;
  for (;;) {
    uint8_t byte = 0;
    bool hung_up = false;  // every modem signal dropped as the byte came
    if (!line.unread.empty()) {
      byte = static_cast<uint8_t>(line.unread.front());
      line.unread.erase(0, 1);
    } else {
      if (!reading_port) serial.serial_begin_read(port);
      reading_port = true;
      SerialStatus status;
      const bool ready = serial.serial_wait_receive(port, &status);
      check_stop(line);
      if (!ready) {
        // The wait periods add up over the whole read, bytes or no bytes.
        // What came is closed all the same, for a caller that names it.
        if (++periods_used >= wait_periods) {
          buffer[stored] = '\0';
          line.last_read_end =
              (status.modem & kModemCarrier) != 0 ? LineEnd::kSilence : LineEnd::kCarrierLost;
          return 0;
        }
        continue;
      }
      byte = serial.serial_receive(port);
      hung_up = status.modem == 0x00;
    }
    if (raw != nullptr) raw->push_back(static_cast<char>(byte));
    buffer[stored++] = static_cast<char>(byte & 0x7F);
    if (hung_up) {
      buffer[stored] = '\0';
      line.last_read_end = LineEnd::kCarrierLost;
      return 0;
    }
    if (stored == length_limit || byte == end1 || byte == end2 || byte == end3) {
      buffer[stored] = '\0';
      return stored;
    }
  }
}

}  // namespace

int read_line(ModemLine& line, char* buffer, int size, uint8_t end1, uint8_t end2, uint8_t end3,
              int wait_periods, std::string* raw) {
  return read_bytes(line, buffer, size, end1, end2, end3, wait_periods, raw, false);
}

int read_on(ModemLine& line, char* buffer, int size, uint8_t end1, uint8_t end2, uint8_t end3,
            int wait_periods, std::string* raw) {
  return read_bytes(line, buffer, size, end1, end2, end3, wait_periods, raw, true);
}

void wait_second(ModemLine& line) {
  line.dos.wait_ticks(kTicksPerWaitSecond);
  check_stop(line);
}

void check_stop(const ModemLine& line) {
  if (line.ending) return;
  if (const int signal = line.stop.take_stop_signal()) throw StopRequest{signal};
}

}  // namespace chronex
