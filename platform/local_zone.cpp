#include "platform/local_zone.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/posix_zone.h"
#include "platform/zone_file.h"
#include "platform/zone_source.h"

namespace platform {
namespace {

constexpr off_t kLargestZoneFile = 64 * 1024;

// The whole file, or nothing: a file that is not regular, is larger than
// any zone file, or fails to read.
std::optional<std::string> ReadZoneFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> bytes;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargestZoneFile) {
    std::string buf(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < buf.size()) {
      const ssize_t n = read(fd, buf.data() + got, buf.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got == buf.size()) bytes = std::move(buf);
  }
  close(fd);
  return bytes;
}

}  // namespace

int64_t LocalClockShift(int64_t t) {
  const ZoneSource source = FindZoneSource(std::getenv("TZ"), std::getenv("TZDIR"));
  if (!source.file.empty()) {
    if (const std::optional<std::string> bytes = ReadZoneFile(source.file)) {
      if (const std::optional<ZoneFile> zone = ZoneFile::Parse(*bytes))
        return zone->UtcOffsetAt(t) - zone->LeapSecondsAt(t);
    }
  }
  if (const std::optional<PosixZone> zone = ParsePosixZone(source.rule)) return UtcOffsetAt(*zone, t);
  return 0;
}

}  // namespace platform
