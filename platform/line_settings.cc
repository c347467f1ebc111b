/*
 * Computes a device's final settings separately from applying them.
 */
#include "platform/line_settings.h"

namespace chronex {

termios settings_to_give_back(const termios& found) {
  termios settings = found;
  settings.c_cflag |= HUPCL;
  settings.c_lflag &= ~(ECHO | ECHONL);
  return settings;
}

void give_back_settings(int fd, const termios& settings) {
  tcflush(fd, TCIFLUSH);
  // TCSANOW does not wait for unsent output to drain.
  tcsetattr(fd, TCSANOW, &settings);
}

}  // namespace chronex
