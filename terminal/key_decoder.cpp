#include "terminal/key_decoder.h"

#include <algorithm>
#include <cstdint>

#include "terminal/cp437.h"
#include "terminal/escape_parser.h"

namespace terminal {
namespace {

constexpr unsigned char kEsc = 0x1B;
// Times are sums of doubles: a gap of exactly the quiet time must count.
constexpr double kSlack = 1e-9;

bool QuietSince(double last, double now) { return now - last >= KeyDecoder::kEscQuiet - kSlack; }

std::string Ext(int scanCode) { return ExtendedKey(scanCode); }

// One unit at the front of the bytes: its length, and whether more bytes
// could still make it longer (then it waits for the quiet time).
struct Unit {
  size_t length;
  bool open;
};

size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Where a sequence opened by ESC [ or ESC O ends, by the keyboard rules of
// the one escape parser: at its final byte, or before a byte that cannot
// belong (a control, another Esc, DEL, a byte of 128 or above), so a key
// typed after a broken sequence is still that key.
Unit SequenceUnit(std::string_view p, bool quiet) {
  class Probe : public EscapeHandler {
   public:
    bool broken = false, done = false;
    void Text(std::string_view) override { broken = true; }
    void Control(uint8_t) override { broken = true; }
    void Opened() override { broken = true; }
    void Escape(const EscapeSequence&) override { done = true; }
    void Csi(const EscapeSequence&) override { done = true; }
  } probe;
  EscapeParser parser(kAllControls, true);
  parser.Feed(p.substr(0, 1), probe);
  probe.broken = false;
  for (size_t i = 1; i < p.size(); ++i) {
    parser.Feed(p.substr(i, 1), probe);
    if (probe.broken) return {i, false};
    if (probe.done || !parser.InSequence()) return {i + 1, false};  // a malformed one ends too
  }
  return {p.size(), !quiet};
}

Unit Segment(std::string_view p, bool quiet) {
  unsigned char b = static_cast<unsigned char>(p[0]);
  if (b != kEsc) {
    if (b < 0x80) return {1, false};
    size_t n = Utf8Length(b);
    if (n == 0) return {1, false};
    for (size_t i = 1; i < n; ++i) {
      if (i == p.size()) return {i, !quiet};
      if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return {i, false};
    }
    return {n, false};
  }
  if (p.size() == 1) return {1, !quiet};
  unsigned char c = static_cast<unsigned char>(p[1]);
  if (c == '[' || c == 'O') return SequenceUnit(p, quiet);  // ESC O alone is Alt-O
  // Esc + a key is Alt + that key (a terminal's Meta sends Esc).
  Unit inner = Segment(p.substr(1), quiet);
  return {1 + inner.length, inner.open};
}

// A UTF-8 character the sysop typed, as its code page 437 byte if it has one.
std::string Cp437Of(std::string_view unit) {
  unsigned char lead = static_cast<unsigned char>(unit[0]);
  if (unit.size() != Utf8Length(lead)) return {};
  char32_t cp = lead & (0x7F >> unit.size());
  for (size_t i = 1; i < unit.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(unit[i]) & 0x3F);
  static const std::map<char32_t, char> kByte = [] {
    std::map<char32_t, char> m;
    for (int byte = 128; byte < 256; ++byte) m.emplace(Cp437ToUnicode(static_cast<uint8_t>(byte)), static_cast<char>(byte));
    return m;
  }();
  auto it = kByte.find(cp);
  return it == kByte.end() ? std::string() : std::string(1, it->second);
}

bool IsTableString(std::string_view s) {
  if (s.empty() || s.size() >= KeyDecoder::kMaxSequence) return false;
  unsigned char b = static_cast<unsigned char>(s[0]);
  if (s.size() == 1) return b < 0x20 || b == 0x7F;
  if (b != kEsc || static_cast<unsigned char>(s[1]) == kEsc) return false;
  Unit u = Segment(s, true);
  return u.length == s.size();
}

}  // namespace

int AltScanCode(char c) {
  static constexpr char kRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') {
    for (size_t i = 0; i < sizeof kRows - 1; ++i) {
      if (kRows[i] == c) return 16 + static_cast<int>(i);  // Q is 16
    }
  }
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  if (c == '-') return 130;
  if (c == '=') return 131;
  return 0;
}

const KeyTable& FallbackKeyTable() {
  static const KeyTable kTable = [] {
    const std::string e = "\x1b";
    KeyTable t = {
        // Cursor keys in normal and application mode.
        {e + "[A", Ext(scan::kUp)},    {e + "OA", Ext(scan::kUp)},
        {e + "[B", Ext(scan::kDown)},  {e + "OB", Ext(scan::kDown)},
        {e + "[C", Ext(scan::kRight)}, {e + "OC", Ext(scan::kRight)},
        {e + "[D", Ext(scan::kLeft)},  {e + "OD", Ext(scan::kLeft)},
        // Home and End: xterm, VT220 / Linux console, rxvt.
        {e + "[H", Ext(scan::kHome)},  {e + "OH", Ext(scan::kHome)},
        {e + "[1~", Ext(scan::kHome)}, {e + "[7~", Ext(scan::kHome)},
        {e + "[F", Ext(scan::kEnd)},   {e + "OF", Ext(scan::kEnd)},
        {e + "[4~", Ext(scan::kEnd)},  {e + "[8~", Ext(scan::kEnd)},
        {e + "[2~", Ext(scan::kIns)},  {e + "[3~", Ext(scan::kDel)},
        {e + "[5~", Ext(scan::kPgUp)}, {e + "[6~", Ext(scan::kPgDn)},
        {e + "[Z", Ext(scan::kShiftTab)},
        // F1-F4 as xterm (SS3) and VT220 send them.
        {e + "OP", Ext(59)},   {e + "OQ", Ext(60)},   {e + "OR", Ext(61)},   {e + "OS", Ext(62)},
        {e + "[11~", Ext(59)}, {e + "[12~", Ext(60)}, {e + "[13~", Ext(61)}, {e + "[14~", Ext(62)},
        // F1-F5 of the Linux console.
        {e + "[[A", Ext(59)}, {e + "[[B", Ext(60)}, {e + "[[C", Ext(61)}, {e + "[[D", Ext(62)},
        {e + "[[E", Ext(63)},
        // F5-F12 (the numbering skips 16 and 22).
        {e + "[15~", Ext(63)}, {e + "[17~", Ext(64)}, {e + "[18~", Ext(65)}, {e + "[19~", Ext(66)},
        {e + "[20~", Ext(67)}, {e + "[21~", Ext(68)}, {e + "[23~", Ext(scan::kF11)},
        {e + "[24~", Ext(scan::kF12)},
        // The keypad in application mode.
        {e + "OM", "\r"}, {e + "Oj", "*"}, {e + "Ok", "+"}, {e + "Om", "-"}, {e + "On", "."},
        {e + "Oo", "/"},
    };
    for (char d = '0'; d <= '9'; ++d) t.push_back({e + "O" + static_cast<char>('p' + (d - '0')), std::string(1, d)});
    return t;
  }();
  return kTable;
}

const std::vector<TerminfoKey>& TerminfoKeys() {
  static const std::vector<TerminfoKey> kKeys = [] {
    std::vector<TerminfoKey> k = {
        {"kbs", "\b"},
        {"kent", "\r"},
        {"kcuu1", Ext(scan::kUp)},
        {"kcud1", Ext(scan::kDown)},
        {"kcub1", Ext(scan::kLeft)},
        {"kcuf1", Ext(scan::kRight)},
        {"khome", Ext(scan::kHome)},
        {"kend", Ext(scan::kEnd)},
        {"kpp", Ext(scan::kPgUp)},
        {"knp", Ext(scan::kPgDn)},
        {"kich1", Ext(scan::kIns)},
        {"kdch1", Ext(scan::kDel)},
        {"kcbt", Ext(scan::kShiftTab)},
        {"ka1", Ext(scan::kHome)},
        {"ka3", Ext(scan::kPgUp)},
        {"kc1", Ext(scan::kEnd)},
        {"kc3", Ext(scan::kPgDn)},
        {"kf11", Ext(scan::kF11)},
        {"kf12", Ext(scan::kF12)},
    };
    static const char* const kF[] = {"kf1", "kf2", "kf3", "kf4", "kf5",
                                     "kf6", "kf7", "kf8", "kf9", "kf10"};
    for (int i = 0; i < 10; ++i) k.push_back({kF[i], Ext(scan::kF1 + i)});
    return k;
  }();
  return kKeys;
}

KeyTable MakeKeyTable(const std::map<std::string, std::string>& terminalStrings) {
  KeyTable t;
  for (const TerminfoKey& k : TerminfoKeys()) {
    auto it = terminalStrings.find(k.capability);
    if (it == terminalStrings.end() || it->second.empty()) continue;
    const std::string& s = it->second;
    std::string_view cap = k.capability;
    if (s.size() == 1 ? (cap != "kbs" && cap != "kent") : s[0] != '\x1b') continue;
    t.push_back({s, k.key});
  }
  auto bs = terminalStrings.find("kbs");
  if (bs == terminalStrings.end() || bs->second.empty()) t.push_back({"\x7f", "\b"});
  const KeyTable& fallback = FallbackKeyTable();
  t.insert(t.end(), fallback.begin(), fallback.end());
  return t;
}

KeyDecoder::KeyDecoder(const KeyTable& table) {
  // emplace keeps the first string: the terminal's own win over fallbacks.
  for (const KeyString& k : table) {
    if (!k.key.empty() && IsTableString(k.bytes)) table_.emplace(k.bytes, k.key);
  }
}

size_t KeyDecoder::Feed(std::string_view bytes, double now) {
  pending_.erase(0, start_);
  quietEnd_ -= std::min(quietEnd_, start_);
  start_ = 0;
  size_t n = std::min(bytes.size(), Room());
  if (n == 0) return 0;
  // What came before a quiet gap is complete whenever Next gets to it.
  if (QuietSince(lastFeed_, now)) quietEnd_ = pending_.size();
  pending_.append(bytes.substr(0, n));
  lastFeed_ = now;
  return n;
}

std::string KeyDecoder::Next(double now) {
  while (start_ < pending_.size()) {
    std::string_view rest(pending_);
    rest.remove_prefix(start_);
    bool cut = start_ < quietEnd_;
    std::string_view view = cut ? rest.substr(0, quietEnd_ - start_) : rest;
    Unit u = Segment(view, cut || QuietSince(lastFeed_, now));
    if (u.open) {
      if (u.length >= kMaxSequence) Shorten(rest);
      return {};
    }
    std::string_view unit = view.substr(0, u.length);
    start_ += u.length;
    // Not the caller's EnterPair: on the sysop's terminal NUL is Ctrl-@, a
    // key of its own even after a CR, and only a CR LF is one Enter.
    bool lfAfterCr = afterCr_ && unit == "\n";
    afterCr_ = unit == "\r";
    if (lfAfterCr) continue;
    std::string key;
    if (auto it = table_.find(unit); it != table_.end()) {
      key = it->second;
    } else {
      unsigned char b = static_cast<unsigned char>(unit[0]);
      if (b == kEsc) {
        if (unit.size() == 1) {
          key = "\x1b";
        } else if (int sc = unit.size() == 2 ? AltScanCode(unit[1]) : 0) {
          key = ExtendedKey(sc);
        }
      } else if (b >= 0x80) {
        key = Cp437Of(unit);
      } else if (b == 0) {
        key = ExtendedKey(scan::kCtrlAt);  // Ctrl-@, as a PC keyboard gives it
      } else {
        key = std::string(1, b == '\n' ? '\r' : static_cast<char>(b));
      }
    }
    if (!key.empty()) return key;
  }
  return {};
}

// An open unit is the whole rest, and one this long is swallowed whatever
// follows. It is shortened without changing where it will end: Esc Esc stands
// for any longer run of Alt prefixes, and parameter bytes are dropped from
// the middle while the unit stays longer than any table string.
void KeyDecoder::Shorten(std::string_view rest) {
  size_t escs = 0;
  while (escs < rest.size() && static_cast<unsigned char>(rest[escs]) == kEsc) ++escs;
  if (escs > 2) {
    pending_.erase(start_ + 2, escs - 2);
    escs = 2;
  }
  size_t length = pending_.size() - start_;
  // What is left past the Escs is '[' or 'O' and parameter bytes.
  if (length >= kMaxSequence) pending_.erase(start_ + escs + 1, length - (kMaxSequence - 1));
}

double KeyDecoder::WaitHint(double now) const {
  if (start_ >= pending_.size()) return -1;
  if (start_ < quietEnd_) return 0;
  std::string_view rest(pending_);
  rest.remove_prefix(start_);
  if (!Segment(rest, false).open) return 0;
  return QuietSince(lastFeed_, now) ? 0 : kEscQuiet - (now - lastFeed_);
}

}  // namespace terminal
