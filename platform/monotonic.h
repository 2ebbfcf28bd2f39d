// Seconds on the monotonic clock, for bounds and timeouts that a change of
// the time of day must not stretch or cut short.
#pragma once

namespace platform {

double MonotonicSeconds();

}  // namespace platform
