#include "platform/in_place_write.h"

#include <unistd.h>

#include <cerrno>

#include "platform/error_numbers.h"
#include "platform/write_all.h"

namespace platform {

void WriteInPlace(UniqueFd& fd, const std::string& bytes, const std::string& path) {
  if (int error = WriteAllAt(fd.get(), bytes, 0)) FailWith(error, path);
  if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) FailWith(errno, path);
  if (::fsync(fd.get()) != 0) FailWith(errno, path);
  if (fd.Close() != 0) FailWith(errno, path);
}

}  // namespace platform
