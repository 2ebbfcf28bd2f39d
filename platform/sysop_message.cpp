#include "platform/sysop_message.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/file_operations.h"
#include "platform/linux_clock.h"
#include "platform/run_time_error.h"
#include "platform/write_all.h"

namespace platform {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

}  // namespace

bool StandardErrorIsTheCallersLine() {
  struct stat err {};
  if (fstat(STDERR_FILENO, &err) != 0) return false;
  if (!isatty(STDERR_FILENO) && !S_ISSOCK(err.st_mode)) return false;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    struct stat other {};
    if (fstat(fd, &other) == 0 && SameFile(err, other)) return true;
  }
  return false;
}

void SysopMessage(const std::string& text) {
  if (!StandardErrorIsTheCallersLine()) {
    WriteAll(STDERR_FILENO, text);
    return;
  }
  LinuxClock clock;
  const ClockReading now = clock.Now();
  const std::string line = text.substr(0, text.find('\n'));
  try {
    AppendToFile("JAMBIX.ERR", line + " ON " + DateText(now) + " AT " + TimeText(now) + "\r\n");
  } catch (const RunTimeError&) {
    // Nowhere else is the sysop's: the exit status still tells.
  }
}

}  // namespace platform
