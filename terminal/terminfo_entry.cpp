#include "terminal/terminfo_entry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace terminal {
namespace {

// Where each standard string capability lies in the string section. The
// order is the format's own, fixed since the format began: an entry of any
// age has the same capability at the same place.
struct StringPlace {
  std::string_view name;
  uint16_t index;
};
constexpr StringPlace kStrings[] = {
    {"kbs", 55},   {"kdch1", 59}, {"kcud1", 61}, {"kf1", 66},   {"kf10", 67},  {"kf2", 68},
    {"kf3", 69},   {"kf4", 70},   {"kf5", 71},   {"kf6", 72},   {"kf7", 73},   {"kf8", 74},
    {"kf9", 75},   {"khome", 76}, {"kich1", 77}, {"kcub1", 79}, {"knp", 81},   {"kpp", 82},
    {"kcuf1", 83}, {"kcuu1", 87}, {"rmkx", 88},  {"smkx", 89},  {"ka1", 139},  {"ka3", 140},
    {"kc1", 142},  {"kc3", 143},  {"kcbt", 148}, {"kend", 164}, {"kent", 165}, {"kf11", 216},
    {"kf12", 217},
};
// Booleans by their place likewise.
constexpr size_t kGenericType = 6;  // gn
constexpr size_t kHardCopy = 7;     // hc

constexpr int kLegacyMagic = 0432;     // numbers of 16 bits
constexpr int kWideNumbersMagic = 01036;  // numbers of 32 bits
constexpr int kAbsent = -1;
constexpr int kCancelled = -2;
constexpr size_t kExtendedHeader = 10;

int16_t ShortAt(std::string_view bytes, size_t i) {
  const auto lo = static_cast<uint8_t>(bytes[2 * i]), hi = static_cast<uint8_t>(bytes[2 * i + 1]);
  return static_cast<int16_t>(lo | hi << 8);
}

// The entry read front to back: a section that runs past the end spoils the
// whole read.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Ok() const { return ok_; }
  size_t Left() const { return bytes_.size() - at_; }
  std::string_view Take(size_t n) {
    if (!ok_ || n > Left()) {
      ok_ = false;
      return {};
    }
    at_ += n;
    return bytes_.substr(at_ - n, n);
  }
  int Short() {
    std::string_view two = Take(2);
    return ok_ ? ShortAt(two, 0) : 0;
  }
  // A section of an odd byte count is followed by a pad byte, which a file
  // that ends there may leave out.
  void Pad(size_t count) {
    if (count % 2 != 0 && Left() > 0) ++at_;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

// An offset into a string table: absent, cancelled, or the start of a
// NUL-ended string inside it.
bool Inside(int offset, std::string_view table) {
  if (offset == kAbsent || offset == kCancelled) return true;
  if (offset < 0 || static_cast<size_t>(offset) >= table.size()) return false;
  return std::memchr(table.data() + offset, '\0', table.size() - static_cast<size_t>(offset)) != nullptr;
}

// The extended section (capabilities beyond the standard ones, which the
// door does not read). Bytes too few for its header are no section; a
// header that is there must describe a whole section.
bool ExtendedSectionWhole(Reader& in, size_t numberSize) {
  if (in.Left() < kExtendedHeader) return true;
  int header[5];
  for (int& h : header) h = in.Short();
  if (std::none_of(std::begin(header), std::end(header), [](int h) { return h > 0; })) return true;
  if (std::any_of(std::begin(header), std::end(header), [](int h) { return h < 0; })) return false;
  const auto booleans = static_cast<size_t>(header[0]), numbers = static_cast<size_t>(header[1]),
             strings = static_cast<size_t>(header[2]), tableSize = static_cast<size_t>(header[4]);
  in.Take(booleans);
  in.Pad(booleans);
  in.Take(numbers * numberSize);
  // The strings' offsets, then one for every extended capability's name.
  const size_t names = booleans + numbers + strings;
  std::string_view offsets = in.Take((strings + names) * 2);
  std::string_view table = in.Take(tableSize);
  if (!in.Ok()) return false;
  size_t namesFrom = 0;  // the names follow the strings in the table
  for (size_t i = 0; i < strings; ++i) {
    const int offset = ShortAt(offsets, i);
    if (!Inside(offset, table)) return false;
    if (offset >= 0) namesFrom += std::strlen(table.data() + offset) + 1;
  }
  std::string_view nameTable = table.substr(std::min(namesFrom, table.size()));
  for (size_t i = strings; i < strings + names; ++i) {
    const int offset = ShortAt(offsets, i);
    if (offset < 0 || !Inside(offset, nameTable) || nameTable[static_cast<size_t>(offset)] == '\0') return false;
  }
  return true;
}

}  // namespace

std::optional<TerminfoEntry> TerminfoEntry::Parse(std::string_view bytes) {
  Reader in(bytes);
  const int magic = in.Short();
  int counts[5];
  for (int& c : counts) c = in.Short();
  const size_t numberSize = magic == kLegacyMagic ? 2 : magic == kWideNumbersMagic ? 4 : 0;
  if (!in.Ok() || numberSize == 0) return std::nullopt;
  if (std::any_of(std::begin(counts), std::end(counts), [](int c) { return c < 0; })) return std::nullopt;
  const auto nameSize = static_cast<size_t>(counts[0]), booleans = static_cast<size_t>(counts[1]),
             numbers = static_cast<size_t>(counts[2]), strings = static_cast<size_t>(counts[3]),
             tableSize = static_cast<size_t>(counts[4]);

  TerminfoEntry entry;
  std::string_view names = in.Take(nameSize);
  entry.names_ = names.substr(0, names.find('\0'));
  entry.booleans_ = in.Take(booleans);
  in.Pad(nameSize + booleans);
  in.Take(numbers * numberSize);
  std::string_view offsets = in.Take(strings * 2);
  std::string_view table = in.Take(tableSize);
  if (!in.Ok()) return std::nullopt;
  entry.offsets_.reserve(strings);
  for (size_t i = 0; i < strings; ++i) {
    const int offset = ShortAt(offsets, i);
    if (!Inside(offset, table)) return std::nullopt;
    entry.offsets_.push_back(offset < 0 ? kAbsent : offset);
  }
  entry.table_ = table;
  in.Pad(tableSize);
  if (!ExtendedSectionWhole(in, numberSize)) return std::nullopt;
  return entry;
}

std::optional<std::string> TerminfoEntry::String(std::string_view capability) const {
  for (const StringPlace& s : kStrings)
    if (s.name == capability) return StringAt(s.index);
  return std::nullopt;
}

std::optional<std::string> TerminfoEntry::StringAt(size_t index) const {
  if (index >= offsets_.size() || offsets_[index] < 0) return std::nullopt;
  return std::string(table_.c_str() + offsets_[index]);
}

bool TerminfoEntry::BooleanAt(size_t index) const { return index < booleans_.size() && booleans_[index] != 0; }

// The library answers such a terminal's set-up with an error, whatever the
// entry holds besides.
bool TerminfoEntry::SetsUpATerminal() const { return !BooleanAt(kGenericType) && !BooleanAt(kHardCopy); }

std::vector<std::string_view> TerminfoEntry::KnownStrings() {
  std::vector<std::string_view> names;
  for (const StringPlace& s : kStrings) names.push_back(s.name);
  return names;
}

}  // namespace terminal
