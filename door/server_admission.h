// Who an RLogin caller of the door server is, from the handshake, the
// server file and the address the connection came from. The door-server
// form: client-user the BBS's secret, server-user "[TAG]name", terminal
// type the caller's terminal or "xtrn=CODE". The standard form (the caller's
// name as server-user, no tag) belongs to the first system whose secret is
// `-`, which is admitted by its address alone. Secrets are compared in
// constant time. Pure: nothing is read or written here.
#pragma once

#include <string>

#include "door/server_file.h"
#include "terminal/rlogin.h"

namespace door {

struct ServerCaller {
  bool admitted = false;
  std::string tag;     // the system's tag as the server file spells it
  std::string name;    // the caller's name, control bytes blanked, trimmed
  std::string reason;  // why not, for the log
};

// The longest caller name kept (the rest is cut).
inline constexpr size_t kMaxServerCallerName = 40;

ServerCaller AdmitCaller(const ServerFile& file, const terminal::RloginHandshake& handshake,
                         const std::string& address);

// Equal texts, in a time that depends on their lengths alone.
bool SameSecret(const std::string& a, const std::string& b);

}  // namespace door
