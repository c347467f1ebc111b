#include "client/configuration.h"

#include <cstring>

#include "common/service.h"

namespace chronex {

Configuration::Configuration() {
  char* out = dialcmd.data();
  std::memcpy(out, "ATDT9,", 6);
  std::memcpy(out + 6, service_number, 7);
  out[13] = '\r';
}

}  // namespace chronex
