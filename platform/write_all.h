// Writing every byte to a descriptor: again after a signal (EINTR) and after
// a short write. Whether it blocks is the descriptor's: a blocking file or
// terminal waits inside write; a non-blocking one that is full (EAGAIN) is
// given roomWaitMs for room each time, and with 0 the rest is dropped at once
// (a sink that must never hold the door up). On failure the bytes from there
// on are not written and the errno is returned; 0 when all were written.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace platform {

// roomWaitMs: how long a full non-blocking descriptor is waited on before
// its EAGAIN is the answer (-1: until it takes bytes or fails).
int WriteAll(int fd, std::string_view bytes, int roomWaitMs = 0);

// The same with pwrite from offset: the file position is not moved.
int WriteAllAt(int fd, std::string_view bytes, off_t offset);

}  // namespace platform
