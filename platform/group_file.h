// Group names for the console socket, read from /etc/group itself: a
// statically linked door cannot use the C library's name service, which
// loads shared modules of whatever C library the host has at run time.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace platform {

// The group's id in the text of a group file ("name:password:gid:members"
// lines), or the number itself when the name is all digits.
std::optional<gid_t> GroupIdIn(std::string_view groupFile, std::string_view name);

// The same, on this host's /etc/group.
std::optional<gid_t> GroupIdOf(std::string_view name);

}  // namespace platform
