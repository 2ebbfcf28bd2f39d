// The sysop's terminal's compiled terminfo entry, found where the terminfo
// library looks: $TERMINFO, $HOME/.terminfo, each folder of $TERMINFO_DIRS
// (an empty element is /etc/terminfo), then /etc/terminfo, /lib/terminfo
// and /usr/share/terminfo; in each, under the name's first character as
// itself or as two hex digits. The first entry that reads whole wins. A name
// that could lead outside the folders ('/', ':', a leading '.') is never
// looked up, and a set-user-ID or set-group-ID program searches only the
// system folders. Only reads; what is not found is no entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminfo_entry.h"

namespace platform {

// An entry file larger than this is no entry (tic writes a few kB).
inline constexpr size_t kTerminfoFileMax = 65536;

// The folders searched, in order, for these values of TERMINFO, HOME and
// TERMINFO_DIRS (nullptr when unset).
std::vector<std::string> TerminfoFolders(const char* terminfo, const char* home, const char* dirs);

// The entry for the terminal name found in folders, when the library would
// set a terminal up on it (terminal::TerminfoEntry::SetsUpATerminal).
std::optional<terminal::TerminfoEntry> FindTerminfoEntry(std::string_view name,
                                                         const std::vector<std::string>& folders);

// The entry for $TERM, searched as the environment says.
std::optional<terminal::TerminfoEntry> SysopTerminfo();

}  // namespace platform
