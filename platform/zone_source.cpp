#include "platform/zone_source.h"

#include <string_view>

namespace platform {
namespace {

bool ClimbsOut(std::string_view name) {
  while (!name.empty()) {
    const size_t slash = name.find('/');
    if (name.substr(0, slash) == "..") return true;
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  return false;
}

}  // namespace

ZoneSource FindZoneSource(const char* tz, const char* tzdir) {
  ZoneSource s;
  if (tz == nullptr) {
    s.file = "/etc/localtime";
    return s;
  }
  std::string_view name = tz;
  if (!name.empty() && name[0] == ':') name.remove_prefix(1);
  if (name.empty()) return s;
  s.rule = name;
  if (name[0] == '/') s.file = name;
  else if (!ClimbsOut(name))
    s.file = std::string(tzdir != nullptr && *tzdir != '\0' ? tzdir : "/usr/share/zoneinfo") + "/" + std::string(name);
  return s;
}

}  // namespace platform
