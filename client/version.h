// The build date shown in the client's version line, as "Feb 26 1988".
#ifndef CHRONEX_CLIENT_VERSION_H_
#define CHRONEX_CLIENT_VERSION_H_

namespace chronex {

const char* build_date();

}  // namespace chronex

#endif  // CHRONEX_CLIENT_VERSION_H_
