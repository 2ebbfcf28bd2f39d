#include "platform/temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/path_parts.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

constexpr const char* kTemporary = ".tmp";
constexpr const char* kKeptCopy = ".old";

// getpid is a system call each time; the pid changes only in a fork's child.
pid_t ThisPid() {
  static pid_t pid = [] {
    ::pthread_atfork(nullptr, nullptr, [] { pid = ::getpid(); });
    return ::getpid();
  }();
  return pid;
}

bool HostByte(unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; }

std::string FreshName(const std::string& dir, const std::string& path, const char* kind) {
  static std::atomic<unsigned> counter{0};
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld.%u.%lx%s", static_cast<long>(ThisPid()), counter.fetch_add(1),
                static_cast<unsigned long>(ts.tv_nsec), kind);
  return JoinPath(dir, "." + BaseOf(path) + "." + HostForNames() + suffix);
}

// The pid in one of this machine's temporary names for base, or 0.
long TempOwner(const char* entry, const std::string& base) {
  const std::string& host = HostForNames();
  const size_t length = std::strlen(entry);
  if (length < base.size() + host.size() + 3 || entry[0] != '.' ||
      std::strncmp(entry + 1, base.data(), base.size()) != 0 || entry[base.size() + 1] != '.' ||
      std::strncmp(entry + base.size() + 2, host.data(), host.size()) != 0 ||
      entry[base.size() + 2 + host.size()] != '.')
    return 0;
  const char* p = entry + base.size() + host.size() + 3;
  auto digits = [&p](int (*is)(int)) {
    const char* start = p;
    while (*p != '\0' && is(static_cast<unsigned char>(*p))) ++p;
    return p > start;
  };
  const long pid = std::strtol(p, nullptr, 10);
  if (!digits(::isdigit) || *p++ != '.' || !digits(::isdigit) || *p++ != '.' || !digits(::isxdigit))
    return 0;
  return std::strcmp(p, kTemporary) == 0 ? pid : 0;
}

}  // namespace

const std::string& HostForNames() {
  static const std::string host = [] {
    struct utsname u {};
    std::string name = ::uname(&u) == 0 ? u.nodename : "";
    for (char& c : name)
      if (!HostByte(static_cast<unsigned char>(c))) c = '_';
    return name.empty() ? std::string("_") : name;
  }();
  return host;
}

std::string TempNameBeside(const std::string& path) { return FreshName(ParentOf(path), path, kTemporary); }

std::string KeptCopyName(const std::string& dir, const std::string& path) {
  return FreshName(dir, path, kKeptCopy);
}

void RemoveStaleTemporaries(const std::string& folder, const std::vector<std::string>& bases, int folderFd) {
  UniqueFd opened(folderFd >= 0 ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const int dir = folderFd >= 0 ? folderFd : opened.get();
  if (dir < 0) return;
  alignas(struct dirent64) char buffer[16384];
  for (;;) {
    const ssize_t got = ::getdents64(dir, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += e->d_reclen;
      long pid = 0;
      for (const std::string& base : bases)
        if ((pid = TempOwner(e->d_name, base)) != 0) break;
      if (pid <= 0 || pid == ThisPid()) continue;
      if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
      struct stat st {};
      const std::string stale = JoinPath(folder, e->d_name);
      if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        ::unlink(stale.c_str());
    }
  }
}

}  // namespace platform
