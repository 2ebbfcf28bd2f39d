#include "platform/link_rules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/error_numbers.h"
#include "platform/path_parts.h"

namespace platform {
namespace {

constexpr int kMostLinks = 40;  // the kernel's own bound on links in one path

// The kernel's protected_symlinks rule: in a sticky world-writable folder
// anyone may plant a link, so one is followed only when the door's user or
// the folder's owner made it.
bool MayFollowLinkIn(const std::string& dir, uid_t linkOwner) {
  struct stat d {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &d) != 0) return false;
  const bool shared = (d.st_mode & S_ISVTX) != 0 && (d.st_mode & S_IWOTH) != 0;
  return !shared || linkOwner == ::geteuid() || linkOwner == d.st_uid;
}

// The target of the link at path into to, read at the length lstat saw
// (size; 0 for the kernel's own links) and again at the longest a target may
// be when it has grown since: 0, or the errno of the failure. On the heap,
// not in the frame, as most walks meet no link.
int ReadLink(const std::string& path, off_t size, std::string& to) {
  constexpr size_t kLongest = 4096;
  to.assign(size > 0 && static_cast<size_t>(size) < kLongest ? static_cast<size_t>(size) + 1 : kLongest, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n < 0) return errno;
    if (n == 0) return ENAMETOOLONG;
    if (static_cast<size_t>(n) < to.size()) {
      to.resize(static_cast<size_t>(n));
      return 0;
    }
    if (to.size() == kLongest) return ENAMETOOLONG;
    to.assign(kLongest, '\0');
  }
}

}  // namespace

std::string FollowLinks(const std::string& path, struct stat* last) {
  std::vector<std::string> rest;  // components still to walk, the next one last
  auto push = [&rest](const std::string& p) {
    std::vector<std::string> parts;
    for (size_t start = 0; start <= p.size();) {
      size_t slash = p.find('/', start);
      if (slash == std::string::npos) slash = p.size();
      if (slash > start) parts.push_back(p.substr(start, slash - start));
      start = slash + 1;
    }
    rest.insert(rest.end(), parts.rbegin(), parts.rend());
  };
  std::string out = !path.empty() && path[0] == '/' ? "/" : "";
  push(path);
  int links = 0;
  if (last != nullptr) *last = {};
  while (!rest.empty()) {
    std::string part = std::move(rest.back());
    rest.pop_back();
    if (last != nullptr) *last = {};
    if (part == ".") continue;
    if (part == "..") {
      // What is walked already holds no link, so its parent is found by name.
      const bool climbable = !out.empty() && out != ".." &&
                             !(out.size() >= 3 && out.compare(out.size() - 3, 3, "/..") == 0);
      if (out == "/") continue;
      out = climbable ? (out.find('/') == std::string::npos ? "" : ParentOf(out)) : JoinPath(out, "..");
      continue;
    }
    const std::string candidate = JoinPath(out, part);
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) != 0) {
      out = candidate;
      continue;
    }
    if (!S_ISLNK(st.st_mode)) {
      if (last != nullptr) *last = st;
      out = candidate;
      continue;
    }
    if (++links > kMostLinks) FailWith(ELOOP, path);
    if (!MayFollowLinkIn(out, st.st_uid)) FailWith(EACCES, candidate);
    std::string to;
    if (const int error = ReadLink(candidate, st.st_size, to)) FailWith(error, candidate);
    if (to[0] == '/') out.assign(1, '/');
    push(to);
  }
  return out.empty() ? "." : out;
}

}  // namespace platform
