#include "platform/group_file.h"

#include <charconv>
#include <string>

#include "platform/file_reading.h"
#include "platform/run_time_error.h"

namespace platform {

namespace {

std::optional<gid_t> Number(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  unsigned long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 0xFFFFFFFEul) return std::nullopt;
  return static_cast<gid_t>(value);
}

}  // namespace

std::optional<gid_t> GroupIdIn(std::string_view groupFile, std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find_first_not_of("0123456789") == std::string_view::npos) return Number(name);
  while (!groupFile.empty()) {
    const size_t eol = groupFile.find('\n');
    std::string_view line = groupFile.substr(0, eol);
    groupFile = eol == std::string_view::npos ? std::string_view() : groupFile.substr(eol + 1);
    const size_t c1 = line.find(':');
    if (c1 == std::string_view::npos || line.substr(0, c1) != name) continue;
    const size_t c2 = line.find(':', c1 + 1);
    if (c2 == std::string_view::npos) continue;
    const size_t c3 = line.find(':', c2 + 1);
    if (auto gid = Number(line.substr(c2 + 1, c3 == std::string_view::npos ? c3 : c3 - c2 - 1))) return gid;
  }
  return std::nullopt;
}

std::optional<gid_t> GroupIdOf(std::string_view name) {
  if (name.find_first_not_of("0123456789") == std::string_view::npos) return GroupIdIn("", name);
  try {
    return GroupIdIn(ReadWholeFile("/etc/group"), name);
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
}

}  // namespace platform
