#include "platform/terminfo_lookup.h"

#include <sys/auxv.h>

#include <cstdlib>

#include "platform/small_file.h"

namespace platform {
namespace {

constexpr const char* kSystemFolders[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

bool Searchable(std::string_view name) {
  return !name.empty() && name[0] != '.' && name.find_first_of("/:") == std::string_view::npos;
}

}  // namespace

std::vector<std::string> TerminfoFolders(const char* terminfo, const char* home, const char* dirs) {
  std::vector<std::string> folders;
  // A program run with another's rights takes no folder from its caller.
  if (getauxval(AT_SECURE) == 0) {
    if (Set(terminfo)) folders.push_back(terminfo);
    if (Set(home)) folders.push_back(std::string(home) + "/.terminfo");
    if (Set(dirs)) {
      std::string_view rest = dirs;
      while (true) {
        const size_t colon = rest.find(':');
        std::string_view folder = rest.substr(0, colon);
        folders.emplace_back(folder.empty() ? std::string_view(kSystemFolders[0]) : folder);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
      }
    }
  }
  folders.insert(folders.end(), std::begin(kSystemFolders), std::end(kSystemFolders));
  return folders;
}

std::optional<terminal::TerminfoEntry> FindTerminfoEntry(std::string_view name,
                                                         const std::vector<std::string>& folders) {
  if (!Searchable(name)) return std::nullopt;
  const auto first = static_cast<unsigned char>(name[0]);
  const char hex[] = {"0123456789abcdef"[first >> 4], "0123456789abcdef"[first & 15], '\0'};
  const std::string rest = "/" + std::string(name);
  const std::string leaves[] = {std::string(1, name[0]) + rest, hex + rest};
  for (const std::string& folder : folders) {
    for (const std::string& leaf : leaves) {
      std::optional<std::string> bytes = ReadSmallFile(folder + "/" + leaf, kTerminfoFileMax);
      if (!bytes) continue;
      // A damaged file is passed over, as if it were not there.
      std::optional<terminal::TerminfoEntry> entry = terminal::TerminfoEntry::Parse(*bytes);
      if (!entry) continue;
      if (!entry->SetsUpATerminal()) return std::nullopt;
      return entry;
    }
  }
  return std::nullopt;
}

std::optional<terminal::TerminfoEntry> SysopTerminfo() {
  const char* term = std::getenv("TERM");
  if (!Set(term)) return std::nullopt;
  return FindTerminfoEntry(term, TerminfoFolders(std::getenv("TERMINFO"), std::getenv("HOME"),
                                                 std::getenv("TERMINFO_DIRS")));
}

}  // namespace platform
