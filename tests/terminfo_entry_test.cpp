// A compiled terminfo entry read from its bytes: both formats, absent and
// cancelled strings, the pad bytes, the extended section skipped; anything
// damaged or cut short refused whole, at every length.
#include "terminal/terminfo_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "terminal/key_decoder.h"
#include "tests/support/case_name.h"

namespace {

using terminal::TerminfoEntry;

// Both are octal: 0432 is 0x011a and 01036 is 0x021e. The file holds them low byte first, so an
// entry begins 1a 01 or 1e 02.
constexpr int kLegacy = 0432, kWide = 01036;
constexpr int kAbsent = -1, kCancelled = -2;
// Places of a few standard strings and booleans in their sections.
constexpr size_t kKbs = 55, kKf1 = 66, kSmkx = 89, kKf12 = 217;
// With these places, a boolean section of seven bytes reaches gn but not hc, and one of eight
// holds both.
constexpr size_t kGn = 6, kHc = 7;

// The cast wraps a negative value to 16 bits, so -2 becomes 0xfffe, written fe ff. The braces
// build a string of exactly two characters, so Short(0) is two NUL bytes and not an empty string.
std::string Short(int v) {
  const auto u = static_cast<uint16_t>(v);
  return {static_cast<char>(u & 0xff), static_cast<char>(u >> 8)};
}
std::string Shorts(const std::vector<int>& vs) {
  std::string s;
  for (int v : vs) s += Short(v);
  return s;
}
// Takes the number of bytes written so far, not the number wanted: 23 gives one NUL, 24 gives
// none.
std::string Pad(size_t count) { return count % 2 ? std::string(1, '\0') : std::string(); }

// An entry as tic writes one, with every field open to a test.
struct Compiled {
  int magic = kLegacy;
  std::string names = "tst|a test terminal";
  std::string booleans = std::string(3, '\0');
  std::vector<int> numbers = {80, kAbsent, 24};
  // Values are held without their ending NUL, which StringSection() adds. A place at or past
  // stringCount is left out of the entry.
  std::map<size_t, std::string> strings;  // by place
  // A place listed here is written as cancelled even if strings still holds a value for it.
  std::set<size_t> cancelled;
  size_t stringCount = kKf12 + 1;
  // Left empty, the entry ends at its string table, with no pad even where the table is odd.
  std::string extended;  // after the strings' pad

  // The string section's offsets and table, tic's way.
  std::pair<std::string, std::string> StringSection() const {
    // Walks every place in order and gives each one offset, so offsets always takes 2 *
    // stringCount bytes, while only present strings add to the table.
    std::string offsets, table;
    for (size_t i = 0; i < stringCount; ++i) {
      auto it = strings.find(i);
      if (cancelled.count(i)) {
        offsets += Short(kCancelled);
      } else if (it == strings.end()) {
        offsets += Short(kAbsent);
      } else {
        // The offset is the table's size before the string is added. For Xterm(), kbs goes in at 0
        // with two bytes, so kf1 gets 2 and smkx gets 6.
        offsets += Short(static_cast<int>(table.size()));
        table += it->second + '\0';
      }
    }
    return {offsets, table};
  }
  std::string Standard() const {
    auto [offsets, table] = StringSection();
    std::string number;
    for (int n : numbers) {
      number += Short(n & 0xffff);
      // The wide form adds the upper half as a second short, low half first: 0x1000000 is written
      // as 0 then 0x0100. A negative number gets 0xffff there, so that -1 stays -1 in 32 bits.
      if (magic == kWide) number += Short(n < 0 ? 0xffff : n >> 16);
    }
    // The name size counts its NUL, so the default name of 19 characters is written as 20. With
    // three booleans that makes 23 bytes, and a pad brings the numbers to an even place. The table
    // size leaves out any pad after the table, which Bytes() adds.
    return Shorts({magic, static_cast<int>(names.size() + 1), static_cast<int>(booleans.size()),
                   static_cast<int>(numbers.size()), static_cast<int>(stringCount),
                   static_cast<int>(table.size())}) +
           names + '\0' + booleans + Pad(names.size() + 1 + booleans.size()) + number + offsets + table;
  }
  std::string Bytes() const {
    const std::string standard = Standard();
    return extended.empty() ? standard : standard + Pad(StringSection().second.size()) + extended;
  }
};

// An extended section: one boolean, one number, one string, and their names.
std::string Extended(int magic = kLegacy) {
  // The value takes 12 bytes and the names 9, so the header gives a table of 21. The 4 before it
  // counts all the offsets: one for the string and three for the names. Name offsets 0, 3 and 6
  // count from the first name, not from the start of the table.
  const std::string value = std::string("\x1b]52;%p1%s\x07") + '\0';
  const std::string names = std::string("AX") + '\0' + "U8" + '\0' + "Ms" + '\0';
  std::string number = Short(1);
  if (magic == kWide) number += Short(0);
  return Shorts({1, 1, 1, 4, static_cast<int>(value.size() + names.size())}) + std::string(1, '\1') + Pad(1) +
         number + Shorts({0}) + Shorts({0, 3, 6}) + value + names;
}

Compiled Xterm() {
  Compiled c;
  // With their NULs these take 2, 4, 8 and 6 bytes. The table is thus 20 bytes, even, and the
  // extended section follows it without a pad; tests that need the pad lengthen kf1 by one.
  c.strings = {{kKbs, "\x7f"}, {kKf1, "\x1bOP"}, {kSmkx, "\x1b[?1h\x1b="}, {kKf12, "\x1b[24~"}};
  return c;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  // Only the names listed are checked; nullopt expects the reader to give no string, which differs
  // from an empty one.
  std::map<std::string, std::optional<std::string>> expected;  // by capability name
};

class TerminfoEntryRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TerminfoEntryRead, GivesEachStringAsWritten) {
  const ReadCase& c = GetParam();
  const std::optional<TerminfoEntry> entry = TerminfoEntry::Parse(c.bytes);
  ASSERT_TRUE(entry.has_value());
  // Holds for every case, so a case may change any field of the entry but its names.
  EXPECT_EQ(entry->Names(), "tst|a test terminal");
  for (const auto& [capability, value] : c.expected) EXPECT_EQ(entry->String(capability), value) << capability;
}

// The default expectation is Xterm()'s own four strings, for cases whose change must not disturb
// them.
ReadCase Case(const char* name, const Compiled& c,
              std::map<std::string, std::optional<std::string>> expected = {
                  {"kbs", "\x7f"}, {"kf1", "\x1bOP"}, {"smkx", "\x1b[?1h\x1b="}, {"kf12", "\x1b[24~"}}) {
  return {name, c.Bytes(), std::move(expected)};
}

// Works on a copy, so one case's change never reaches another. The change is a plain function
// pointer, so its lambda can't capture anything.
Compiled With(Compiled c, void (*change)(Compiled&)) {
  change(c);
  return c;
}

// Several cases sit on an edge. A fourth boolean makes 20 + 4 bytes, so the pad goes. A
// stringCount of kSmkx + 1 keeps smkx as the last place and drops kf12. Seven stray bytes are
// fewer than the ten of an extended header, so the entry is read without one.
INSTANTIATE_TEST_SUITE_P(
    Formats, TerminfoEntryRead,
    ::testing::Values(
        Case("legacy numbers", Xterm()),
        Case("32-bit numbers", With(Xterm(), [](Compiled& c) { c.magic = kWide; c.numbers = {0x1000000, kAbsent, 7}; })),
        Case("absent and cancelled", With(Xterm(), [](Compiled& c) { c.strings.erase(kKf1); c.cancelled = {kKbs}; }),
             {{"kbs", std::nullopt}, {"kf1", std::nullopt}, {"smkx", "\x1b[?1h\x1b="}}),
        Case("string section shorter than a place", With(Xterm(), [](Compiled& c) { c.stringCount = kSmkx + 1; }),
             {{"kf12", std::nullopt}, {"kf1", "\x1bOP"}, {"smkx", "\x1b[?1h\x1b="}}),
        Case("an empty string", With(Xterm(), [](Compiled& c) { c.strings[kKf1] = ""; }), {{"kf1", ""}}),
        Case("no pad after an even name and booleans", With(Xterm(), [](Compiled& c) { c.booleans.push_back('\0'); })),
        Case("no booleans, no numbers", With(Xterm(), [](Compiled& c) { c.booleans.clear(); c.numbers.clear(); })),
        Case("a name the reader does not know", Xterm(), {{"cup", std::nullopt}, {"", std::nullopt}}),
        Case("an extended section", With(Xterm(), [](Compiled& c) { c.extended = Extended(); })),
        Case("an extended section of 32-bit numbers",
             With(Xterm(), [](Compiled& c) { c.magic = kWide; c.extended = Extended(kWide); })),
        Case("an empty extended header", With(Xterm(), [](Compiled& c) { c.extended = Shorts({0, 0, 0, 0, 0}); })),
        ReadCase{"too few bytes after the strings for an extended header", Xterm().Bytes() + "\1\2\3\4\5\6\7",
                 {{"kbs", "\x7f"}}},
        ReadCase{"bytes after the extended section", With(Xterm(), [](Compiled& c) { c.extended = Extended(); }).Bytes() + "more",
                 {{"kbs", "\x7f"}}}),
    testing_support::ByName());

// The odd-sized string table's pad byte, which a file may end without.
TEST(TerminfoEntry, AFileMayEndWithoutItsLastPad) {
  Compiled c = Xterm();
  c.strings[kKf1] = "\x1bOPx";  // an odd table
  // Guards the test's premise: kf1 now takes five bytes, for a table of 21. With an even table
  // there would be no pad to leave out.
  ASSERT_EQ(c.StringSection().second.size() % 2, 1u);
  const std::optional<TerminfoEntry> entry = TerminfoEntry::Parse(c.Standard());
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->String("kf1"), "\x1bOPx");
}

struct RefusedCase {
  const char* name;
  std::string bytes;
};

class TerminfoEntryRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TerminfoEntryRefused, GivesNoEntryAtAll) {
  EXPECT_FALSE(TerminfoEntry::Parse(GetParam().bytes).has_value());
}

// The standard part with one short of its header (by place) replaced.
std::string HeaderWith(size_t place, int value) {
  // Only the two bytes of the field change and the length stays the same, so the header disagrees
  // with the data behind it. Place 0 is the magic and 5 the table size.
  std::string b = Xterm().Bytes();
  b.replace(2 * place, 2, Short(value));
  return b;
}
// The entry with the string offset of place replaced.
std::string OffsetWith(size_t place, int value) {
  const Compiled c = Xterm();
  std::string b = c.Bytes();
  // Adds up all that precedes the offsets: 12 + 20 + 3 + 1 + 6 = 42 for Xterm(), so smkx's offset
  // is at byte 220. Two bytes a number holds for the legacy form only.
  const size_t offsets = 12 + c.names.size() + 1 + c.booleans.size() + Pad(c.names.size() + 1 + c.booleans.size()).size() +
                         2 * c.numbers.size();
  b.replace(offsets + 2 * place, 2, Short(value));
  return b;
}
// The extended section with one of its shorts (by place from its start) replaced.
std::string ExtendedWith(size_t place, int value) {
  std::string ext = Extended();
  ext.replace(2 * place, 2, Short(value));
  return Xterm().Standard() + Pad(Xterm().StringSection().second.size()) + ext;
}
// Places in Extended(): its header (5 shorts), the boolean and its pad (1
// short), the number, then the offsets: the string's, then three names'.
constexpr size_t kExtStringOffset = 7, kExtFirstName = 8;

// Some values are picked by layout. An offset equal to the table's size, 20, is the first one
// outside it. Extended name offset 2 lands on the NUL that ends "AX", hence an empty name.
// Replacing the last byte works because Xterm()'s even table ends the file with kf12's NUL.
INSTANTIATE_TEST_SUITE_P(
    Damage, TerminfoEntryRefused,
    ::testing::Values(
        RefusedCase{"nothing", ""},
        RefusedCase{"a text description", "xterm|xterm terminal emulator,\n\tam, cols#80,\n"},
        RefusedCase{"another magic", HeaderWith(0, 0433)},
        RefusedCase{"byte-swapped magic", HeaderWith(0, 0x1a01)},
        RefusedCase{"negative name size", HeaderWith(1, -1)},
        RefusedCase{"negative boolean count", HeaderWith(2, -5)},
        RefusedCase{"negative number count", HeaderWith(3, -1)},
        RefusedCase{"negative string count", HeaderWith(4, -1)},
        RefusedCase{"negative table size", HeaderWith(5, -2)},
        RefusedCase{"more strings than the file holds", HeaderWith(4, 30000)},
        RefusedCase{"a table larger than the file", HeaderWith(5, 32767)},
        RefusedCase{"a string beyond the table", OffsetWith(kSmkx, 5000)},
        RefusedCase{"a string at the table's end", OffsetWith(kSmkx, static_cast<int>(Xterm().StringSection().second.size()))},
        RefusedCase{"a negative offset not absent or cancelled", OffsetWith(kSmkx, -3)},
        RefusedCase{"a string not ended inside the table",
                    Xterm().Bytes().substr(0, Xterm().Bytes().size() - 1) + "x"},
        RefusedCase{"negative extended count", ExtendedWith(0, -1)},
        RefusedCase{"extended counts beyond the file", ExtendedWith(2, 2000)},
        RefusedCase{"extended table beyond the file", ExtendedWith(4, 9000)},
        RefusedCase{"an extended string beyond its table", ExtendedWith(kExtStringOffset, 400)},
        RefusedCase{"an extended name absent", ExtendedWith(kExtFirstName, kAbsent)},
        RefusedCase{"an extended name empty", ExtendedWith(kExtFirstName, 2)},
        RefusedCase{"an extended name beyond its table", ExtendedWith(kExtFirstName + 2, 40)}),
    testing_support::ByName());

// Cut at every length, an entry is whole, or refused: never half read. Only
// the extended section's header may be missing, as a file without one is.
TEST(TerminfoEntry, EveryCutIsRefusedButWhereTheExtendedSectionBegins) {
  for (bool extended : {false, true}) {
    Compiled c = Xterm();
    c.strings[kKf1] = "\x1bOPx";  // an odd table: its pad is cut too
    if (extended) c.extended = Extended();
    const std::string whole = c.Bytes();
    const size_t standardEnd = c.Standard().size();
    // The pad and the five header shorts: until all of these are there, the reader takes the entry
    // as having no extended section.
    const size_t headerEnd = standardEnd + Pad(c.StringSection().second.size()).size() + 10;
    for (size_t length = 0; length < whole.size(); ++length) {
      // Here the standard part is 499 bytes, so with an extended section cuts at 499 to 509 are
      // read. From 510 the header is complete and promises data that was cut off. Without an
      // extended section the loop stops before 499, so every cut is refused.
      const bool whole_enough = length >= standardEnd && length < headerEnd;
      EXPECT_EQ(TerminfoEntry::Parse(whole.substr(0, length)).has_value(), whole_enough)
          << (extended ? "with" : "without") << " an extended section, cut at " << length << " of " << whole.size();
    }
    EXPECT_TRUE(TerminfoEntry::Parse(whole).has_value());
  }
}

TEST(TerminfoEntry, AHardcopyOrGenericTerminalIsNotSetUp) {
  struct Flags {
    std::string booleans;
    bool setUp;
  };
  // Eight bytes is the shortest section that reaches hc. The seven-byte and empty cases below show
  // that a flag past the section's end counts as unset.
  std::string gn(8, '\0'), hc(8, '\0');
  gn[kGn] = 1;
  hc[kHc] = 1;
  for (const Flags& f : {Flags{"", true}, Flags{std::string(8, '\0'), true}, Flags{std::string(7, '\0'), true},
                         Flags{gn, false}, Flags{hc, false}, Flags{std::string(8, '\1'), false}}) {
    Compiled c = Xterm();
    c.booleans = f.booleans;
    const std::optional<TerminfoEntry> entry = TerminfoEntry::Parse(c.Bytes());
    // Such an entry still parses; only SetsUpATerminal() tells it apart.
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->SetsUpATerminal(), f.setUp) << testing::PrintToString(f.booleans);
  }
}

// A key the door asks for by a name with no place would never be read.
TEST(TerminfoEntry, KnowsEveryStringTheDoorReads) {
  const std::vector<std::string_view> known = TerminfoEntry::KnownStrings();
  // These two are added by hand, since the loop below adds only the capabilities of the key table.
  std::vector<std::string> wanted = {"smkx", "rmkx"};
  for (const terminal::TerminfoKey& k : terminal::TerminfoKeys()) wanted.push_back(k.capability);
  for (const std::string& name : wanted)
    EXPECT_NE(std::find(known.begin(), known.end(), name), known.end()) << name;
}

}  // namespace
