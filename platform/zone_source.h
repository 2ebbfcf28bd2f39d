// Where the local zone comes from, found from TZ and TZDIR as the C library
// finds it: TZ unset, /etc/localtime; TZ empty (or ":"), UTC; otherwise, a
// leading ':' dropped, an absolute path, or a name under TZDIR (else
// /usr/share/zoneinfo), and, when that file does not read, TZ itself as a
// rule string. Pure: the two variables' values in, the places to look out.
//
// A name with a ".." component is no file: it would reach outside the zone
// folder.
#pragma once

#include <string>

namespace platform {

struct ZoneSource {
  std::string file;  // the zone file to read first; empty for none
  std::string rule;  // the rule string to read when the file does not; empty for UTC
};

// tz and tzdir are the variables' values, nullptr when unset.
ZoneSource FindZoneSource(const char* tz, const char* tzdir);

}  // namespace platform
