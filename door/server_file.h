// The door server's file: `name = value` lines, `#` comments and blank lines
// passed over. It names the server's BBS and sysop for the screens, the node
// numbers it hands out, each visit's minutes, the callers' character set,
// the BBSes it serves (`system = TAG SECRET`, a secret of `-` admitting a
// system's callers by their address alone) and the source addresses it
// accepts (`allow = ADDRESS[/BITS]`, loopback only when none is given).
// ParseServerFile is pure: the lines come in, a ServerFile or the first
// wrong line's message goes out. LoadServerFile reads the file first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace door {

struct ServerSystem {
  std::string tag;     // letters and digits, 1 to 8, as written
  std::string secret;  // "-": callers of this system are known by their address alone
  bool ByAddress() const { return secret == "-"; }
};

// An IPv4 or IPv6 range; an IPv4 one also holds the IPv4-mapped IPv6 forms.
struct AddressRange {
  std::array<uint8_t, 16> bytes{};  // IPv4 in the first four
  bool v6 = false;
  int bits = 0;
  // Whether the address text (as inet_ntop writes it) lies in the range.
  bool Holds(const std::string& address) const;
};

// The range an `allow` value names; empty when it is not one.
std::optional<AddressRange> ParseAddressRange(const std::string& text);

struct ServerFile {
  std::string bbsName, sysopFirstName, sysopLastName;
  int16_t firstNode = 1, lastNode = 32;
  int16_t minutes = 60;
  int16_t charset = 2;  // as --charset: 0 cp437, 1 utf-8, 2 auto
  std::vector<ServerSystem> systems;
  std::vector<AddressRange> allow;  // loopback when empty

  // The system of a tag, letter case aside; null when none.
  const ServerSystem* System(const std::string& tag) const;
  // An empty address (a local program such as socat handed the caller over
  // on a pipe or a Unix socket) is taken as loopback's.
  bool Allows(const std::string& address) const;
};

struct ServerFileResult {
  std::optional<ServerFile> file;
  std::string error;  // "line N: ..." or what is missing, when file is empty
};

ServerFileResult ParseServerFile(const std::vector<std::string>& lines);
// The file at path read and parsed; a file that cannot be read is an error
// like a wrong line, with the reason.
ServerFileResult LoadServerFile(const std::string& path);

}  // namespace door
