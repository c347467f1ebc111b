// Standard input, output and error that a program was started without.
//
// A program started with a descriptor 0, 1 or 2 closed (`>&-`, `2>&-`, or
// by a careless parent) gets that number back from its next open: a serial
// device, a printer-port file or a half-written chronex.cfg would then take
// the console text meant for the closed stream, and a line's bytes would be
// read as typed answers. So, as daemons do, each program first opens
// /dev/null on every one of the three that is not open, before it opens
// anything else.
#ifndef CHRONEX_COMMON_STANDARD_STREAMS_H_
#define CHRONEX_COMMON_STANDARD_STREAMS_H_

namespace chronex {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Returns
// false when one could not be filled: the program must then end at once,
// without writing or opening anything.
[[nodiscard]] bool fill_standard_streams();

}  // namespace chronex

#endif  // CHRONEX_COMMON_STANDARD_STREAMS_H_
