// The local zone's reading of the machine's clock: the zone found from TZ
// and TZDIR (platform/zone_source.h), its file read once per call, bounded
// (64 KiB; only a regular file; a FIFO never blocks the read). UTC when
// nothing can be read.
#pragma once

#include <cstdint>

namespace platform {

// The seconds to add to t (CLOCK_REALTIME) to read the local wall clock: the
// zone's UTC offset at t less the leap seconds a zone of the right/ kind
// counts by then.
int64_t LocalClockShift(int64_t t);

}  // namespace platform
