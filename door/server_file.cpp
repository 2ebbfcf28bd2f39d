/*
 * Turns the server's settings lines into a ServerFile and answers later questions about it: which
 * system a tag names and whether an address may connect. Parsing stops at the first wrong line,
 * then checks that the BBS name, the sysop and at least one system were given. Ranges and the
 * addresses tested against them go through the same conversion to bytes, so both have one form
 * when their bits are compared.
 */
#include "door/server_file.h"

#include <arpa/inet.h>

#include <cstring>

#include "door/error_messages.h"
#include "door/text_case.h"
#include "platform/file_reading.h"
#include "platform/run_time_error.h"

namespace door {
namespace {

constexpr size_t kMaxTag = 8;
constexpr int16_t kMaxMinutes = 1440;

bool IsLetterOrDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A whole number from 1 to max; 0 when the text is not one.
long Number(const std::string& text, long max) {
  // Six digits keep v at 999999 or less, so it cannot overflow.
  if (text.empty() || text.size() > 6) return 0;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v >= 1 && v <= max ? v : 0;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // The added blank ends the last word, so it is pushed inside the loop like the others.
  for (char c : text + " ") {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The address's bytes in the range's form (an IPv4-mapped IPv6 address as
// IPv4); false when the text is no address.
bool AddressBytes(const std::string& text, std::array<uint8_t, 16>& bytes, bool& v6) {
  bytes = {};
  if (inet_pton(AF_INET, text.c_str(), bytes.data()) == 1) {
    v6 = false;
    return true;
  }
  if (inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1) return false;
  static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  v6 = std::memcmp(bytes.data(), kMapped, sizeof kMapped) != 0;
  if (!v6) {
    std::memmove(bytes.data(), bytes.data() + 12, 4);
    std::memset(bytes.data() + 4, 0, 12);
  }
  return true;
}

std::vector<AddressRange> Loopback() {
  return {*ParseAddressRange("127.0.0.0/8"), *ParseAddressRange("::1")};
}

}  // namespace

std::optional<AddressRange> ParseAddressRange(const std::string& text) {
  AddressRange r;
  const size_t slash = text.find('/');
  if (!AddressBytes(text.substr(0, slash), r.bytes, r.v6)) return std::nullopt;
  const int most = r.v6 ? 128 : 32;
  r.bits = most;
  if (slash != std::string::npos) {
    const std::string bits = text.substr(slash + 1);
    // Zero has its own branch because Number returns 0 for a wrong text.
    if (bits == "0") {
      r.bits = 0;
    } else {
      r.bits = static_cast<int>(Number(bits, most));
      if (r.bits == 0) return std::nullopt;
    }
  }
  return r;
}

bool AddressRange::Holds(const std::string& address) const {
  std::array<uint8_t, 16> a;
  bool isV6 = false;
  if (!AddressBytes(address, a, isV6) || isV6 != v6) return false;
  for (int bit = 0; bit < bits; ++bit) {
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (bit % 8));
    if ((a[bit / 8] & mask) != (bytes[bit / 8] & mask)) return false;
  }
  return true;
}

// The pointer leads into systems, so adding a system or destroying the ServerFile can invalidate
// it.
const ServerSystem* ServerFile::System(const std::string& tag) const {
  for (const ServerSystem& s : systems)
    if (UpperCase(s.tag) == UpperCase(tag)) return &s;
  return nullptr;
}

bool ServerFile::Allows(const std::string& address) const {
  const std::string from = address.empty() ? "127.0.0.1" : address;
  for (const AddressRange& r : allow.empty() ? Loopback() : allow)
    if (r.Holds(from)) return true;
  return false;
}

ServerFileResult ParseServerFile(const std::vector<std::string>& lines) {
  ServerFile f;
  bool haveName = false, haveSysop = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string where = "line " + std::to_string(i + 1) + ": ";
    auto wrong = [&](const std::string& what) { return ServerFileResult{std::nullopt, where + what}; };
    std::string line = lines[i];
    for (char& c : line)
      if (c == '\t' || c == '\r') c = ' ';
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return wrong("'" + line + "' is not 'name = value'");
    const std::string name = LowerCase(Trim(line.substr(0, eq)));
    const std::string value = Trim(line.substr(eq + 1));
    if (value.empty()) return wrong("'" + name + "' has no value");
    const std::vector<std::string> words = Words(value);

    // A repeated bbs_name, sysop, nodes, minutes or charset line replaces the earlier one, while
    // system and allow lines add up in file order.
    if (name == "bbs_name") {
      f.bbsName = value;
      haveName = true;
    } else if (name == "sysop") {
      if (words.size() < 2) return wrong("sysop needs a first and a last name");
      f.sysopFirstName = words[0];
      // The last name is all that follows the first word, so it may hold blanks itself.
      f.sysopLastName = Trim(value.substr(value.find(words[0]) + words[0].size()));
      haveSysop = true;
    } else if (name == "nodes") {
      const size_t dash = value.find('-');
      const long first = Number(Trim(value.substr(0, dash)), 32767);
      // A single number such as 5 serves as both ends; "-5" has an empty first part, which Number
      // turns into 0, and is refused.
      const long last = dash == std::string::npos ? first : Number(Trim(value.substr(dash + 1)), 32767);
      if (first == 0 || last == 0 || last < first)
        return wrong("nodes '" + value + "' is not FIRST-LAST, node numbers from 1 to 32767");
      f.firstNode = static_cast<int16_t>(first);
      f.lastNode = static_cast<int16_t>(last);
    } else if (name == "minutes") {
      const long m = Number(value, kMaxMinutes);
      if (m == 0) return wrong("minutes '" + value + "' is not a number from 1 to 1440");
      f.minutes = static_cast<int16_t>(m);
    } else if (name == "charset") {
      const std::string v = LowerCase(value);
      if (v == "cp437") f.charset = 0;
      else if (v == "utf-8" || v == "utf8") f.charset = 1;
      else if (v == "auto") f.charset = 2;
      else return wrong("character set '" + value + "' is not one of cp437, utf-8, auto");
    } else if (name == "system") {
      if (words.size() != 2) return wrong("system needs a tag and a secret (or -)");
      const std::string& tag = words[0];
      bool tagOk = tag.size() <= kMaxTag;
      for (char c : tag) tagOk = tagOk && IsLetterOrDigit(c);
      if (!tagOk) return wrong("tag '" + tag + "' is not 1 to 8 letters and digits");
      // Letter case is ignored, so ABC and abc clash; the second could never be found by its tag.
      if (f.System(tag) != nullptr) return wrong("tag '" + tag + "' is named twice");
      f.systems.push_back({tag, words[1]});
    } else if (name == "allow") {
      const std::optional<AddressRange> r = words.size() == 1 ? ParseAddressRange(value) : std::nullopt;
      if (!r) return wrong("allow '" + value + "' is not ADDRESS or ADDRESS/BITS");
      f.allow.push_back(*r);
    } else {
      return wrong("unknown setting '" + name + "'");
    }
  }
  // Checked after the loop because lines may come in any order; nodes, minutes, charset and allow
  // keep their defaults when absent.
  if (!haveName) return {std::nullopt, "no bbs_name line"};
  if (!haveSysop) return {std::nullopt, "no sysop line"};
  if (f.systems.empty()) return {std::nullopt, "no system line: no BBS could reach the door"};
  return {f, ""};
}

ServerFileResult LoadServerFile(const std::string& path) {
  std::vector<std::string> lines;
  try {
    lines = platform::ReadTextLines(path);
  } catch (const platform::RunTimeError& e) {
    return {std::nullopt, "cannot read it: " + ErrorMessageFor(e.number)};
  }
  return ParseServerFile(lines);
}

}  // namespace door
