/*
 * Turns a score store's lines into a ten-entry table, places a new score in it and renders the
 * result as three complete texts. An update parses, merges and then formats, handing the table
 * along with no state kept between calls. The header passes through unchanged and also yields the
 * colour bulletin's name. Names must be cleaned alike on reading and before merging, because the
 * merge matches them exactly.
 */
#include "door/top_ten_store.h"

#include <string>

#include "door/number_forms.h"
#include "door/text_case.h"

namespace door {
namespace {

const std::string kCrLf = "\r\n";
const std::string kEsc = "\x1b";

std::string PositionText(int position, const std::string& name) {
  return " " + std::to_string(position) + ". " + name;
}

// A negative count gives no blanks; cast unchecked to size_t it would become enormous.
std::string Spaces(long long n) { return std::string(n > 0 ? static_cast<size_t>(n) : 0, ' '); }

// Whole-number indent that centres a text on an 80-column line.
long long Indent(const std::string& text) {
  long long n = (80 - static_cast<long long>(text.size())) / 2;
  return n > 0 ? n : 0;
}

}  // namespace

std::string TopTenStoreName(const std::string& programName) { return Trim(programName) + ".BUL"; }

std::string NewTopTenStoreText(const std::string& programName) {
  // UpdateTopTen cuts this text at its first CR to learn the bulletin's name, so the header must
  // come first.
  std::string text = programName + ".BLT" + kCrLf;
  for (int i = 0; i < 10; ++i) text += "0,NO NAME" + kCrLf;
  return text;
}

double ReadTopTenScore(std::string_view text) {
  std::string packed;
  for (char c : text)
    if (c != ' ' && c != '\t') packed += c;
  return TextToNumber(packed);
}

TopTenStore ParseTopTenStore(const std::vector<std::string>& lines) {
  TopTenStore store;
  if (!lines.empty()) store.header = lines[0];
  for (size_t k = 0; k < store.table.size() && k + 1 < lines.size(); ++k) {
    const std::string& line = lines[k + 1];
    size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    store.table[k].Score = ReadTopTenScore(std::string_view(line).substr(0, comma));
    // The TAB is sought in the raw line, since TopTenCallerName would blank it and run the tag
    // into the name.
    const size_t tab = line.find('\t', comma + 1);
    if (tab == std::string::npos) {
      store.table[k].Name = TopTenCallerName(line.substr(comma + 1));
    } else {
      store.table[k].Name = TopTenCallerName(line.substr(comma + 1, tab - comma - 1));
      store.table[k].Bbs = Trim(TopTenCallerName(line.substr(tab + 1)));
    }
  }
  return store;
}

std::string TopTenCallerName(std::string callerName) {
  // Without the cast, bytes above 127 would be negative where char is signed, and be blanked as
  // control bytes.
  for (char& c : callerName)
    if (static_cast<unsigned char>(c) < 32 || c == '\x7f') c = ' ';
  return callerName;
}

bool MergeTopTenScore(TopTenTable& table, double score, const std::string& callerName,
                      const std::string& bbs) {
  // A caller without an entry takes the last slot, so the shift below pushes out the tenth.
  size_t j = table.size() - 1;
  for (size_t k = 0; k < table.size(); ++k) {
    if (table[k].Name != callerName || table[k].Bbs != bbs) continue;
    if (score <= table[k].Score) return false;
    j = k;
    break;
  }
  for (size_t r = 0; r < table.size(); ++r) {
    if (!(table[r].Score < score)) continue;
    // Overwrites the caller's old entry at j and opens a gap at r. With 90, 70, 50 and the
    // caller's 50 at j = 2, a new 80 gives r = 1: 70 moves to index 2 and 80 takes index 1.
    for (size_t k = j; k > r; --k) table[k] = table[k - 1];
    table[r] = TopTenEntry{score, callerName, bbs};
    return true;
  }
  return false;
}

std::string ColourBulletinName(const std::string& header) {
  size_t dot = header.find('.');
  if (dot == std::string::npos) return header.substr(0, 7) + "G";
  // RACER.BLT becomes RACERG.BLT; LONGNAME.BLT, its dot at index 8, becomes LONGNAMG.BLT.
  return header.substr(0, dot < 8 ? dot : 7) + "G" + header.substr(dot);
}

std::string TopTenScoreField(double score) {
  std::string text = RealText(RoundHalfEven(score));
  if (text.size() > 4) return "%" + text;
  return Spaces(4 - static_cast<long long>(text.size())) + text;
}

TopTenFiles FormatTopTenFiles(const TopTenStore& store, const std::string& programTitle,
                              const std::string& date, const std::string& time) {
  const std::string heading = programTitle + " Top Ten Scores";
  const std::string updated = "Last updated on " + date + " at " + time;
  const std::string equals(79, '=');
  const std::string doubleRule(79, '\xcd');
  const std::string white = kEsc + "[1;37;40m", green = kEsc + "[1;32;40m",
                    yellow = kEsc + "[1;33;40m", red = kEsc + "[1;31;40m",
                    cyan = kEsc + "[1;36;40m";
  auto forward = [](long long n) { return kEsc + "[" + std::to_string(n) + "C"; };

  TopTenFiles f;
  f.plain = Spaces(Indent(heading)) + heading + kCrLf;
  f.plain += Spaces(Indent(updated)) + updated + kCrLf;
  f.plain += equals + kCrLf;
  f.colour = white + forward(Indent(heading)) + heading + kCrLf;
  f.colour += green + forward(Indent(updated)) + updated + kCrLf;
  f.colour += yellow + doubleRule + kCrLf;
  f.store = store.header + kCrLf;

  for (size_t k = 0; k < store.table.size(); ++k) {
    const TopTenEntry& e = store.table[k];
    const int position = static_cast<int>(k + 1);
    // Entry 10 starts a column earlier so that every full stop stands in column 13.
    const long long lead = position == 10 ? 9 : 10;
    const std::string p = PositionText(position, e.Shown());
    const std::string field = TopTenScoreField(e.Score);
    const long long end = lead + static_cast<long long>(p.size());  // last column of P

    // Name and tag are stored apart, not as Shown(), so the next parse can split them; the score
    // skips the bulletins' rounding.
    f.store += NumberText(e.Score) + " ," + e.Name + (e.Bbs.empty() ? "" : "\t" + e.Bbs) + kCrLf;

    f.plain += Spaces(lead) + p;
    if (end >= 60) f.plain += kCrLf + Spaces(59);  // the score goes to columns 60-63 below
    else f.plain += Spaces(59 - end);
    f.plain += field + kCrLf;

    const std::string& c = position == 1 ? red : cyan;
    // The moves count from column 1: for " 1. NAME" end is 18, the text fills columns 12-19, and
    // moving 41 from column 20 starts the score at 61.
    f.colour += c + forward(lead + 1) + p + c + forward(60 - (end + 1)) + field + kCrLf;
  }
  f.plain += equals + kCrLf;
  f.colour += yellow + doubleRule + kCrLf;
  return f;
}

}  // namespace door
