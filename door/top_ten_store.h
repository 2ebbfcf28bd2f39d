// The top-ten table and its three files as text: reading the score store,
// merging a caller's score, naming the colour bulletin and writing the store,
// the plain bulletin and the colour bulletin. Pure functions on strings; no
// file is touched here, so a failure leaves nothing changed.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace door {

struct TopTenEntry {
  double Score = 0;
  std::string Name;
  // The caller's BBS on a door server (its tag); empty for a BBS's own
  // callers. Kept after the name, behind a TAB (no name holds one).
  std::string Bbs;
  // The name as the bulletins show it: "NAME [TAG]" when it has a BBS.
  std::string Shown() const { return Bbs.empty() ? Name : Name + " [" + Bbs + "]"; }
};

// Positions 1 to 10, best first.
using TopTenTable = std::array<TopTenEntry, 10>;

struct TopTenStore {
  std::string header;  // line 1: the plain bulletin's file name
  TopTenTable table;
};

// The store's file name: the program name without blanks at either end, + ".BUL".
std::string TopTenStoreName(const std::string& programName);

// A store as first written: ProgramName + ".BLT", then ten "0,NO NAME" lines.
std::string NewTopTenStoreText(const std::string& programName);

// A store shorter than this many bytes is taken as damaged.
inline constexpr long long kShortestTopTenStore = 10;

// The score before an entry's first comma: a decimal number (sign, digits,
// point, exponent) with blanks ignored, read up to the first character that
// cannot continue it; no number reads as 0. A value too large for a 64-bit
// float is RunTimeError 6 (overflow).
double ReadTopTenScore(std::string_view text);

// Lines as read: line 1 is the header, lines 2-11 the entries. A missing line
// or a line without a comma leaves its entry at 0 and "". An entry's BBS is
// what follows a TAB after the name; a store written before there were
// door servers has none, and reads as it always did.
TopTenStore ParseTopTenStore(const std::vector<std::string>& lines);

// The name a caller is kept under and shown as: every control byte (below 32,
// and 127) becomes a blank. CR and LF would end the store's line, Ctrl-Z its
// text, and ESC sequences would reach everyone who views the list or a
// bulletin. Names read from a store are cleaned the same way, so a store
// written before the rule still reads and matches.
std::string TopTenCallerName(std::string callerName);

// Merges a score: a caller (a name of a BBS: the same name from two BBSes is
// two callers) keeps at most one entry (their best); an equal score goes
// below the scores it equals; the last entry drops out when the caller had
// none. Returns whether the table changed.
bool MergeTopTenScore(TopTenTable& table, double score, const std::string& callerName,
                      const std::string& bbs = "");

// The colour bulletin's name: "G" inserted before the first "." of the whole
// header (path included) within the first eight characters, the name part
// cut to seven characters when longer.
std::string ColourBulletinName(const std::string& header);

// The four-character score field: rounded (halves to even), right-aligned;
// a wider value is written in full after a "%".
std::string TopTenScoreField(double score);

struct TopTenFiles {
  std::string store, plain, colour;  // whole files, lines ended by CR LF
};

// The three files for a table. date is MM-DD-YYYY and time HH:MM.
TopTenFiles FormatTopTenFiles(const TopTenStore& store, const std::string& programTitle,
                              const std::string& date, const std::string& time);

}  // namespace door
