/*
 * Admits or refuses an RLogin caller and settles the name and tag the visit runs under. The
 * address is checked first; then the system is found by the bracketed tag or, without a tag, as
 * the first one known by address alone. The name is cleaned last, and a failed check returns at
 * once with its reason.
 */
#include "door/server_admission.h"

#include "door/text_case.h"

namespace door {
namespace {

std::string CleanName(std::string name) {
  // The cast keeps bytes from 128 up, which a signed char would make negative and so blank.
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32 || c == '\x7f') c = ' ';
  name = Trim(name);
  // Trimmed again because the cut can leave a blank at the end.
  if (name.size() > kMaxServerCallerName) name = Trim(name.substr(0, kMaxServerCallerName));
  return name;
}

ServerCaller Refused(const std::string& reason) {
  ServerCaller c;
  c.reason = reason;
  return c;
}

}  // namespace

bool SameSecret(const std::string& a, const std::string& b) {
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  // Starts at 1 for unequal lengths: the shorter text reads as zeros past its end and would
  // otherwise equal one padded with NULs.
  unsigned diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}

ServerCaller AdmitCaller(const ServerFile& file, const terminal::RloginHandshake& handshake,
                         const std::string& address) {
  if (!file.Allows(address)) return Refused("address " + address + " not allowed");
  const std::string& user = handshake.serverUser;
  const ServerSystem* system = nullptr;
  std::string name;
  if (!user.empty() && user[0] == '[') {
    // For "[ABC]Jo" close is 4, the tag ABC and the name Jo.
    const size_t close = user.find(']');
    if (close == std::string::npos) return Refused("no ']' after the tag");
    const std::string tag = user.substr(1, close - 1);
    system = file.System(tag);
    if (system == nullptr) return Refused("unknown tag '" + CleanName(tag) + "'");
    if (!system->ByAddress() && !SameSecret(handshake.clientUser, system->secret))
      return Refused("wrong secret for '" + system->tag + "'");
    name = user.substr(close + 1);
  } else {
    for (const ServerSystem& s : file.systems)
      if (s.ByAddress()) {
        system = &s;
        break;
      }
    if (system == nullptr) return Refused("no tag, and no system known by address alone");
    name = user;
  }
  ServerCaller c;
  c.name = CleanName(name);
  if (c.name.empty()) return Refused("no caller name");
  c.tag = system->tag;
  c.admitted = true;
  return c;
}

}  // namespace door
