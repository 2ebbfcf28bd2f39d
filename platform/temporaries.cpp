#include "platform/temporaries.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/path_parts.h"

namespace platform {
namespace {

// The pid in one of ReplaceFile's temporary names for base, or 0.
long TempOwner(const std::string& entry, const std::string& base) {
  const std::string prefix = "." + base + ".";
  if (entry.compare(0, prefix.size(), prefix) != 0) return 0;
  const char* p = entry.c_str() + prefix.size();
  auto digits = [&p](int (*is)(int)) {
    const char* start = p;
    while (*p != '\0' && is(static_cast<unsigned char>(*p))) ++p;
    return p > start;
  };
  const long pid = std::strtol(p, nullptr, 10);
  if (!digits(::isdigit) || *p++ != '.' || !digits(::isdigit) || *p++ != '.' || !digits(::isxdigit))
    return 0;
  return std::string(p) == ".tmp" ? pid : 0;
}

}  // namespace

std::string TempNameBeside(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld.%u.%lx.tmp", static_cast<long>(::getpid()),
                counter.fetch_add(1), static_cast<unsigned long>(ts.tv_nsec));
  return JoinPath(ParentOf(path), "." + BaseOf(path) + suffix);
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string dir = ParentOf(path), base = BaseOf(path);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (struct dirent* e = ::readdir(d)) {
    const long pid = TempOwner(e->d_name, base);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    const std::string stale = JoinPath(dir, e->d_name);
    if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      ::unlink(stale.c_str());
  }
  ::closedir(d);
}

}  // namespace platform
