// A line of /proc/<pid>/stat read for the fields the door needs. Pure: the
// line in, the fields out. The command name, in parentheses, may hold any
// bytes (spaces, ')' too): the fields are read after its last ')'.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

struct ProcessStat {
  char state = 0;
  int64_t parent = 0, processGroup = 0, session = 0;
  uint64_t ttyNr = 0;  // the controlling terminal's device, the kernel's way; 0 for none
};

std::optional<ProcessStat> ParseProcessStat(std::string_view line);

}  // namespace platform
