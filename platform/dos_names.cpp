#include "platform/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

namespace platform {
namespace {

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0' || FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return b[i] == '\0';
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of directory dir matching name without regard to case, the first
// in byte order; empty when there is none or the directory cannot be read.
std::string FindCaseVariant(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (struct dirent* e = ::readdir(d)) {
    if (SameIgnoringCase(name, e->d_name)) {
      std::string candidate = e->d_name;
      if (best.empty() || candidate < best) best = candidate;
    }
  }
  ::closedir(d);
  return best;
}

}  // namespace

std::string ResolveDosPath(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  std::string out;
  size_t pos = 0;
  if (path[0] == '/') {
    out = "/";
    pos = 1;
  }
  bool resolving = true;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    size_t end = slash == std::string::npos ? path.size() : slash;
    std::string component = path.substr(pos, end - pos);
    if (resolving && !component.empty() && component != "." && component != "..") {
      std::string candidate = out + component;
      if (!Exists(candidate)) {
        std::string variant = FindCaseVariant(out, component);
        if (variant.empty()) {
          resolving = false;  // nothing below a missing name can be found
        } else {
          component = variant;
        }
      }
    }
    out += component;
    if (slash == std::string::npos) break;
    out += '/';
    pos = slash + 1;
  }
  return out;
}

}  // namespace platform
