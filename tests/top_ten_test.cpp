// The top-ten table: the score store, the plain and the colour bulletin as
// UpdateTopTen writes them, the merge rules, and what OfferTopTen shows.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/top_ten_store.h"
#include "platform/file_reading.h"
#include "platform/run_time_error.h"
#include "terminal/screen.h"
#include "tests/support/caller_screen.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_door.h"

using testing_support::CallerScreen;
using testing_support::TempDir;
using testing_support::TestDoor;

namespace {

// Expected colour sequences are written as E plus the rest, beginning with its bracket.
const std::string E = "\x1b";
const std::string kRule(79, '=');
// Byte 0xCD is the double horizontal line of code page 437. The colour bulletin uses it where the
// plain one has '=', and both rules are 79 characters wide.
const std::string kDoubleRule(79, '\xcd');

// Ends each line with CR LF, the last one too, so SplitCrLf gives back exactly the list that went
// in.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Cuts at each CR LF and drops the pair. "a\r\nb\r\n" gives a and b; "a\r\nb" gives only a and
// fails the check below, because text is left over. Empty text gives an empty list and passes.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  // After the loop, start stands just past the last CR LF, so it equals the size only when nothing
  // follows that pair.
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  return lines;
}

std::string Blanks(size_t n) { return std::string(n, ' '); }

// A store holding the given entry lines under the header Trakka.BLT.
std::string Store(const std::vector<std::string>& entries) {
  std::vector<std::string> lines{"Trakka.BLT"};
  lines.insert(lines.end(), entries.begin(), entries.end());
  return Lines(lines);
}

// A door for the game Trakka in a fresh directory entered as the current one.
struct TopTen : ::testing::Test {
  // Declared before t, so the directory is entered before the door is built and outlives it. The
  // tests and the door both use bare file names, which depend on the current directory.
  TempDir dir{true};
  TestDoor t;
  TopTen() {
    // The fixed date and time make the bulletins' "Last updated on 12-21-1990 at 16:08"
    // predictable byte for byte.
    t.clock.SetDate(1990, 12, 21);
    t.clock.Set(16, 8, 0);
    t.Start();  // the caller's time counts from here
    // Name and title are the same word here, so these tests cannot tell which of the two a file
    // name or a heading was taken from.
    t.s().ProgramName = "Trakka";
    t.s().ProgramTitle = "Trakka";
    t.s().CallerName = "SAMPLE CALLER";
  }
  std::vector<std::string> StoreLines() const { return SplitCrLf(dir.Read("Trakka.BUL")); }
  // Store lines 2-11.
  std::vector<std::string> Entries() const {
    // The store must have at least its header line, because begin() + 1 steps over it.
    std::vector<std::string> l = StoreLines();
    return std::vector<std::string>(l.begin() + 1, l.end());
  }
};

// --- UpdateTopTen: the three files ---

TEST_F(TopTen, FirstRunWritesTheThreeFilesByteForByte) {
  t.door.UpdateTopTen(100);

  // In the store a score has a blank before and after it, then the comma and the name. A negative
  // score has its minus sign in place of the leading blank, as in "-5 ,A".
  std::vector<std::string> store{"Trakka.BLT", " 100 ,SAMPLE CALLER"};
  // The headings are centred on 80 columns: 21 characters leave (80 - 21) / 2 = 29 blanks, 35
  // characters leave 22. An entry is filled up to column 59, here 10 + 17 + 32, so the
  // four-character score stands in columns 60-63.
  std::vector<std::string> plain{
      Blanks(29) + "Trakka Top Ten Scores", Blanks(22) + "Last updated on 12-21-1990 at 16:08",
      kRule, Blanks(10) + " 1. SAMPLE CALLER" + Blanks(32) + " 100"};
  // The colour bulletin moves the cursor right with ESC[nC instead of sending blanks. The headings
  // land where the plain ones do, but the entries start with 11 moves instead of 10 blanks, so
  // they and their scores stand one column further right, the scores in 61-64.
  std::vector<std::string> colour{
      E + "[1;37;40m" + E + "[29CTrakka Top Ten Scores",
      E + "[1;32;40m" + E + "[22CLast updated on 12-21-1990 at 16:08", E + "[1;33;40m" + kDoubleRule,
      E + "[1;31;40m" + E + "[11C 1. SAMPLE CALLER" + E + "[1;31;40m" + E + "[32C 100"};
  // Ranks 2 to 9 share one layout: 10 + 11 + 38 = 59 columns before the score. The first rank is
  // light red in the colour bulletin, the others light cyan.
  for (int k = 2; k <= 9; ++k) {
    std::string p = " " + std::to_string(k) + ". NO NAME";
    store.push_back(" 0 ,NO NAME");
    plain.push_back(Blanks(10) + p + Blanks(38) + "   0");
    colour.push_back(E + "[1;36;40m" + E + "[11C" + p + E + "[1;36;40m" + E + "[38C   0");
  }
  // Rank 10 stays out of the loop because its number is a digit longer: it starts one column
  // earlier, and 9 + 12 + 38 is again 59.
  store.push_back(" 0 ,NO NAME");
  plain.push_back(Blanks(9) + " 10. NO NAME" + Blanks(38) + "   0");
  colour.push_back(E + "[1;36;40m" + E + "[10C 10. NO NAME" + E + "[1;36;40m" + E + "[38C   0");
  plain.push_back(kRule);
  colour.push_back(E + "[1;33;40m" + kDoubleRule);

  EXPECT_EQ(dir.Read("Trakka.BUL"), Lines(store));
  EXPECT_EQ(dir.Read("Trakka.BLT"), Lines(plain));
  EXPECT_EQ(dir.Read("TrakkaG.BLT"), Lines(colour));
  EXPECT_EQ(t.s().TopTenHeader, "Trakka.BLT");
  EXPECT_EQ(t.line.sent, "") << "nothing is shown";
}

// Replays the colour bulletin on an emulated screen, so the cursor moves are checked by where the
// text lands and not only by their bytes.
TEST_F(TopTen, ColourBulletinPlacesTextWhereTheFormatSays) {
  // With " 1. " before it this 31-character name takes 35 columns, from 12 to 46, and the score
  // must still begin in column 61.
  t.s().CallerName = "A CALLER WITH QUITE A LONG NAME";
  t.door.UpdateTopTen(7);
  CallerScreen caller;
  caller.Feed(dir.Read("TrakkaG.BLT"));
  EXPECT_EQ(caller.Text(1, 30, 21), "Trakka Top Ten Scores");
  EXPECT_EQ(caller.Text(2, 23, 35), "Last updated on 12-21-1990 at 16:08");
  EXPECT_EQ(caller.Text(4, 12, 35), " 1. A CALLER WITH QUITE A LONG NAME");
  EXPECT_EQ(caller.Text(4, 61, 4), "   7");
  EXPECT_EQ(caller.Text(13, 11, 12), " 10. NO NAME");
  EXPECT_EQ(caller.Text(13, 61, 4), "   0");
  // Rank k stands on row k + 3, so rows 12 and 13 hold ranks 9 and 10. " 9." from column 12 and "
  // 10." from column 11 both put the stop in column 14.
  EXPECT_EQ(caller.Text(12, 14, 1), ".") << "full stops line up";
  EXPECT_EQ(caller.Text(13, 14, 1), ".");
}

// The store keeps the BBS tag after a tab, and the bulletins show it in square brackets. The three
// JANE entries are three callers, so 400 for OTHR goes in between 500 and 300 and replaces
// neither. An entry without a tag gets no brackets.
TEST_F(TopTen, BothBulletinsShowEachCallersBbs) {
  dir.Write("Trakka.BUL", Store({"500,JANE\tHARB", "300,JANE"}));
  t.s().CallerName = "JANE";
  t.s().BbsTag = "OTHR";
  t.door.UpdateTopTen(400);
  const std::vector<std::string> plain = SplitCrLf(dir.Read("Trakka.BLT"));
  EXPECT_EQ(plain[3], Blanks(10) + " 1. JANE [HARB]" + Blanks(34) + " 500");
  EXPECT_EQ(plain[4], Blanks(10) + " 2. JANE [OTHR]" + Blanks(34) + " 400");
  EXPECT_EQ(plain[5], Blanks(10) + " 3. JANE" + Blanks(41) + " 300");
  CallerScreen caller;
  caller.Feed(dir.Read("TrakkaG.BLT"));
  EXPECT_EQ(caller.Text(4, 12, 15), " 1. JANE [HARB]");
  EXPECT_EQ(caller.Text(5, 12, 15), " 2. JANE [OTHR]");
  EXPECT_EQ(caller.Text(5, 61, 4), " 400");
  EXPECT_EQ(caller.Text(6, 12, 8), " 3. JANE");
}

// The caller's stored 250 beats the 200 of this visit, so the entries stay. Both bulletins are
// written again all the same, which the second update shows by its later date.
TEST_F(TopTen, UnchangedTableStillRewritesEveryFileWithTheNewDate) {
  dir.Write("Trakka.BUL", Store({" 500 ,A", " 250 ,SAMPLE CALLER", " 100 ,B"}));
  t.door.UpdateTopTen(200);
  std::vector<std::string> entries = Entries();
  EXPECT_EQ(entries[0], " 500 ,A");
  EXPECT_EQ(entries[1], " 250 ,SAMPLE CALLER");
  EXPECT_EQ(entries[2], " 100 ,B");

  t.clock.SetDate(1991, 1, 2);
  t.clock.Set(9, 5, 0);
  t.door.UpdateTopTen(200);
  EXPECT_EQ(Entries(), entries);
  EXPECT_EQ(SplitCrLf(dir.Read("Trakka.BLT"))[1], Blanks(22) + "Last updated on 01-02-1991 at 09:05");
  EXPECT_EQ(SplitCrLf(dir.Read("TrakkaG.BLT"))[1],
            E + "[1;32;40m" + E + "[22CLast updated on 01-02-1991 at 09:05");
}

// --- The merge ---

struct MergeCase {
  // For the reader of the table only: the tests are named by index (Case0, Case1 and so on), so a
  // case inserted in the middle renames those after it.
  const char* what;
  std::vector<std::string> before;  // store lines 2-11 (fewer: the rest missing)
  std::string caller;
  double score;
  std::vector<std::string> after;  // store lines 2-11 as written back
  // Left empty, the caller has no tag and matches only an entry that has none.
  std::string bbs = "";             // the caller's BBS tag (a door server's caller)
};

// Takes the door and directory from TopTen and adds only GetParam, so each case starts with its
// own fresh directory.
class TopTenMerge : public TopTen, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(TopTenMerge, StoreAfterUpdate) {
  const MergeCase& c = GetParam();
  // An empty list means no store file at all, which gives a fresh table of "NO NAME" entries. A
  // store that is merely short reads its missing lines as score 0 with an empty name.
  if (!c.before.empty()) dir.Write("Trakka.BUL", Store(c.before));
  t.s().CallerName = c.caller;
  t.s().BbsTag = c.bbs;
  t.door.UpdateTopTen(c.score);
  // Whatever was read, the store is written back with its header and exactly ten entries.
  EXPECT_EQ(StoreLines().size(), 11u);
  EXPECT_EQ(Entries(), c.after);
}

// Written without the blanks around the score, while the expected results have them: the store is
// read in either form and written back in one. ME stands fourth with 250, and J is last with 70.
const std::vector<std::string> kTen{"500,A", "300,B", "280,C", "250,ME", "200,E",
                                    "150,F", "100,G", "90,H",  "80,I",   "70,J"};

// A new score goes above the first lower one and below its equals: 300 against 900, 800, 300, 300,
// 200 becomes fifth, and the old tenth drops out. So 0 never enters a table of zeros, and 70 stays
// out when the last entry has 70. The caller's old entry is removed only when the new score is
// higher. The table is not sorted again on reading: -75 stays above the zeros below it. A score
// text is read as far as it is a number, so "-7.5e1xyz" is -75 and "junk" is 0.
INSTANTIATE_TEST_SUITE_P(
    Table, TopTenMerge,
    ::testing::Values(
        MergeCase{"moves up from 4 to 2, the ones it passes move down one", kTen, "ME", 400,
                  {" 500 ,A", " 400 ,ME", " 300 ,B", " 280 ,C", " 200 ,E", " 150 ,F", " 100 ,G",
                   " 90 ,H", " 80 ,I", " 70 ,J"}},
        MergeCase{"a lower score than the caller's own changes nothing", kTen, "ME", 240,
                  {" 500 ,A", " 300 ,B", " 280 ,C", " 250 ,ME", " 200 ,E", " 150 ,F", " 100 ,G",
                   " 90 ,H", " 80 ,I", " 70 ,J"}},
        MergeCase{"an equal score of the caller's own changes nothing", kTen, "ME", 250,
                  {" 500 ,A", " 300 ,B", " 280 ,C", " 250 ,ME", " 200 ,E", " 150 ,F", " 100 ,G",
                   " 90 ,H", " 80 ,I", " 70 ,J"}},
        MergeCase{"a better score staying in place replaces the old one", kTen, "ME", 260,
                  {" 500 ,A", " 300 ,B", " 280 ,C", " 260 ,ME", " 200 ,E", " 150 ,F", " 100 ,G",
                   " 90 ,H", " 80 ,I", " 70 ,J"}},
        MergeCase{"equal scores: the new one goes below them, the last drops out",
                  {"900,A", "800,B", "300,C", "300,D", "200,E", "150,F", "100,G", "90,H", "80,I",
                   "70,J"},
                  "NEW", 300,
                  {" 900 ,A", " 800 ,B", " 300 ,C", " 300 ,D", " 300 ,NEW", " 200 ,E", " 150 ,F",
                   " 100 ,G", " 90 ,H", " 80 ,I"}},
        MergeCase{"a new caller below the last entry stays out", kTen, "NEW", 70,
                  {" 500 ,A", " 300 ,B", " 280 ,C", " 250 ,ME", " 200 ,E", " 150 ,F", " 100 ,G",
                   " 90 ,H", " 80 ,I", " 70 ,J"}},
        MergeCase{"the key is the whole name, case kept", kTen, "me", 260,
                  {" 500 ,A", " 300 ,B", " 280 ,C", " 260 ,me", " 250 ,ME", " 200 ,E", " 150 ,F",
                   " 100 ,G", " 90 ,H", " 80 ,I"}},
        MergeCase{"a negative score never enters a fresh table", {}, "SAMPLE CALLER", -10,
                  std::vector<std::string>(10, " 0 ,NO NAME")},
        MergeCase{"nor does zero", {}, "SAMPLE CALLER", 0,
                  std::vector<std::string>(10, " 0 ,NO NAME")},
        MergeCase{"negative scores order among themselves",
                  {"-5,A", "-20,B", "-30,C", "-40,D", "-50,E", "-60,F", "-70,G", "-80,H", "-90,I",
                   "-99,J"},
                  "NEW", -10,
                  {"-5 ,A", "-10 ,NEW", "-20 ,B", "-30 ,C", "-40 ,D", "-50 ,E", "-60 ,F", "-70 ,G",
                   "-80 ,H", "-90 ,I"}},
        MergeCase{"the score ends at the first comma; blanks in it are ignored",
                  {" 1 2 0 0 ,SMITH, JOHN", "1,000,X", "  -7.5e1xyz ,Q", "junk,R", "no comma here",
                   " 0 ,", "0,NO NAME", "0,NO NAME", "0,NO NAME", "0,NO NAME"},
                  "NEW", 1,
                  {" 1200 ,SMITH, JOHN", " 1 ,000,X", " 1 ,NEW", "-75 ,Q", " 0 ,R", " 0 ,", " 0 ,",
                   " 0 ,NO NAME", " 0 ,NO NAME", " 0 ,NO NAME"}},
        MergeCase{"a store with missing lines reads them as empty entries", {"300,A", "200,B"},
                  "NEW", 250,
                  {" 300 ,A", " 250 ,NEW", " 200 ,B", " 0 ,", " 0 ,", " 0 ,", " 0 ,", " 0 ,",
                   " 0 ,", " 0 ,"}},
        MergeCase{"fractions are kept as the digits they need", {}, "SAMPLE CALLER", 99.6,
                  {" 99.6 ,SAMPLE CALLER", " 0 ,NO NAME", " 0 ,NO NAME", " 0 ,NO NAME",
                   " 0 ,NO NAME", " 0 ,NO NAME", " 0 ,NO NAME", " 0 ,NO NAME", " 0 ,NO NAME",
                   " 0 ,NO NAME"}},
        MergeCase{"CR and LF in a name become blanks: one line, found again", kTen,
                  "ME\r\n 999 ,X\rY\n", 600,
                  {" 600 ,ME   999 ,X Y ", " 500 ,A", " 300 ,B", " 280 ,C", " 250 ,ME", " 200 ,E",
                   " 150 ,F", " 100 ,G", " 90 ,H", " 80 ,I"}},
        // A door server's callers: a name and its BBS.
        MergeCase{"the same name from another BBS is another caller", {"500,A", "300,ME\tHARB", "200,ME"}, "ME",
                  250, {" 500 ,A", " 300 ,ME\tHARB", " 250 ,ME\tOTHR", " 200 ,ME", " 0 ,", " 0 ,", " 0 ,", " 0 ,",
                        " 0 ,", " 0 ,"}, "OTHR"},
        MergeCase{"a server caller's own entry is found by name and BBS", {"500,A", "300,ME\tHARB", "200,ME"}, "ME",
                  400, {" 500 ,A", " 400 ,ME\tHARB", " 200 ,ME", " 0 ,", " 0 ,", " 0 ,", " 0 ,", " 0 ,", " 0 ,",
                        " 0 ,"}, "HARB"},
        MergeCase{"a BBS's own caller keeps the entry without a BBS", {"500,A", "300,ME\tHARB", "200,ME"}, "ME",
                  350, {" 500 ,A", " 350 ,ME", " 300 ,ME\tHARB", " 0 ,", " 0 ,", " 0 ,", " 0 ,", " 0 ,", " 0 ,",
                        " 0 ,"}},
        MergeCase{"a BBS read with controls and blanks is cleaned", {"300,ME\t HARB\x1b "}, "ME", 400,
                  {" 400 ,ME\tHARB", " 0 ,", " 0 ,", " 0 ,", " 0 ,", " 0 ,", " 0 ,", " 0 ,", " 0 ,", " 0 ,"}, "HARB"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// CR and LF each become one blank, hence two blanks in the stored name. Were the raw name compared
// with the stored one, the second update would add an entry beside the 10 instead of replacing it.
TEST_F(TopTen, CallerNameWithLineBreaksKeepsOneEntry) {
  t.s().CallerName = "EVIL\r\nNAME";
  t.door.UpdateTopTen(10);
  t.door.UpdateTopTen(20);
  std::vector<std::string> entries = Entries();
  EXPECT_EQ(entries[0], " 20 ,EVIL  NAME");
  EXPECT_EQ(entries[1], " 0 ,NO NAME") << "the second visit found the first entry";
}

// The store and the bulletins are shared by every node and every BBS user:
// a name's control bytes (a Ctrl-Z that would end the store's text, escape
// sequences that would be replayed to everyone) go in as blanks, and the
// cleaned name is the one found again.
TEST_F(TopTen, ControlBytesInANameNeverReachTheSharedFiles) {
  dir.Write("Trakka.BUL", Store({" 900 ,A", " 800 ,B", " 700 ,C", " 600 ,D", " 500 ,E", " 400 ,F",
                                 " 300 ,G", " 200 ,H", " 100 ,I", " 50 ,J"}));
  // Holds Ctrl-Z, a sequence that sets a terminal's title (ended by BEL), a clear-screen sequence
  // and DEL.
  const std::string evil = "EV\x1aIL" + E + "]0;title\a" + E + "[2J\x7f";
  t.s().CallerName = evil;
  t.door.UpdateTopTen(650);
  t.s().CallerName = "NEXT CALLER";
  t.door.UpdateTopTen(550);  // reads the store the first update wrote
  t.s().CallerName = evil;
  t.door.UpdateTopTen(660);  // the cleaned name is found again

  // Each control byte becomes one blank and the printable rest of a sequence stays as text. BEL
  // followed by ESC therefore gives the two blanks after "title".
  const std::string cleaned = "EV IL ]0;title  [2J ";
  EXPECT_EQ(Entries(), (std::vector<std::string>{" 900 ,A", " 800 ,B", " 700 ,C", " 660 ," + cleaned,
                                                 " 600 ,D", " 550 ,NEXT CALLER", " 500 ,E", " 400 ,F",
                                                 " 300 ,G", " 200 ,H"}));
  const std::string plain = dir.Read("Trakka.BLT");
  // The plain bulletin has no escape sequences of its own, so ESC is among the bytes looked for
  // here.
  EXPECT_EQ(plain.find_first_of(std::string("\x1a\x1b\x07\x7f", 4)), std::string::npos);
  const std::string colour = dir.Read("TrakkaG.BLT");
  // Shows that the name did reach the bulletin, so that the searches which must find nothing mean
  // something.
  EXPECT_NE(colour.find("EV IL"), std::string::npos);
  // ESC is left out of this search because the colour bulletin needs it. The next two checks look
  // for the sequences from the name instead.
  EXPECT_EQ(colour.find_first_of(std::string("\x1a\x07\x7f", 3)), std::string::npos);
  EXPECT_EQ(colour.find(E + "]"), std::string::npos);
  EXPECT_EQ(colour.find(E + "[2J"), std::string::npos);
}

// --- Fractions and wide scores in the bulletins ---

TEST_F(TopTen, ScoreFieldRoundsAndWidens) {
  // The bulletins round 99.6 to 100, while the store keeps the fraction.
  t.door.UpdateTopTen(99.6);
  EXPECT_EQ(SplitCrLf(dir.Read("Trakka.BLT"))[3], Blanks(10) + " 1. SAMPLE CALLER" + Blanks(32) + " 100");
  EXPECT_EQ(SplitCrLf(dir.Read("TrakkaG.BLT"))[3],
            E + "[1;31;40m" + E + "[11C 1. SAMPLE CALLER" + E + "[1;31;40m" + E + "[32C 100");

  // The score field is four characters wide. A longer number is shown whole behind a percent sign,
  // as BASIC's PRINT USING does, and makes the line longer instead of losing digits.
  t.door.UpdateTopTen(12345);
  EXPECT_EQ(StoreLines()[1], " 12345 ,SAMPLE CALLER");
  EXPECT_EQ(SplitCrLf(dir.Read("Trakka.BLT"))[3],
            Blanks(10) + " 1. SAMPLE CALLER" + Blanks(32) + "%12345");
  EXPECT_EQ(SplitCrLf(dir.Read("TrakkaG.BLT"))[3],
            E + "[1;31;40m" + E + "[11C 1. SAMPLE CALLER" + E + "[1;31;40m" + E + "[32C%12345");
}

TEST(TopTenScoreFieldTable, FourCharacters) {
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, and 9999.5 gives 10000, which no
  // longer fits and gets the percent sign. The minus counts as a character, so -999 just fits and
  // -1000 does not. -0.4 becomes a plain 0 without a sign.
  const std::pair<double, const char*> cases[] = {
      {0, "   0"},     {-0.4, "   0"},    {2.5, "   2"},      {3.5, "   4"},
      {-2.5, "  -2"},   {9999, "9999"},    {9999.5, "%10000"}, {-999, "-999"},
      {-1000, "%-1000"}, {1e20, "%100000000000000000000"}};
  for (const auto& [score, field] : cases) EXPECT_EQ(door::TopTenScoreField(score), field) << score;
}

TEST_F(TopTen, LongNamePutsTheScoreOnALineOfItsOwn) {
  // P is " 1. " plus the name: with a 45-character name it ends in column 59.
  const std::string fits(45, 'N'), wraps(46, 'W'), tenth(46, 'T');
  // The new 60 goes in first, so the tenth name moves from ninth to last place and Z drops out.
  // For rank 10 the sum is 9 + 5 + 46 = 60 columns, one too many, so it wraps like the first
  // entry.
  dir.Write("Trakka.BUL", Store({"50," + fits, "20,X", "20,X", "20,X", "20,X", "20,X", "20,X",
                                 "20,X", "11," + tenth, "5,Z"}));
  t.s().CallerName = wraps;
  t.door.UpdateTopTen(60);
  std::vector<std::string> plain = SplitCrLf(dir.Read("Trakka.BLT"));
  // Three heading lines, ten entries, the closing rule and the two extra score lines make 16.
  ASSERT_EQ(plain.size(), 16u) << "two entries take two lines each";
  EXPECT_EQ(plain[3], Blanks(10) + " 1. " + wraps);
  EXPECT_EQ(plain[4], Blanks(59) + "  60");
  EXPECT_EQ(plain[5], Blanks(10) + " 2. " + fits + "  50");
  EXPECT_EQ(plain[13], Blanks(9) + " 10. " + tenth);
  EXPECT_EQ(plain[14], Blanks(59) + "  11");
  EXPECT_EQ(plain[15], kRule);
}

// --- The colour bulletin's name ---

TEST(ColourBulletinNameTable, GInsertedIntoTheWholeHeader) {
  // The result is what stands before the first full stop, cut to seven characters, then G, then
  // everything from that stop on. A path is not treated specially: "C:\BBS\" is already seven
  // characters, so TOP10 vanishes. Different headers can share a colour name, as ABCDEFG and
  // ABCDEFGH do.
  const std::pair<const char*, const char*> cases[] = {
      {"SCORES.BLT", "SCORESG.BLT"},     {"TRAKKA.BLT", "TRAKKAG.BLT"},
      {"BLT5", "BLT5G"},                 {"BULLETIN7", "BULLETIG"},
      {"C:\\BBS\\TOP10.BLT", "C:\\BBS\\G.BLT"}, {"ABCDEFGHIJ.BLT", "ABCDEFGG.BLT"},
      {"ABCDEFG", "ABCDEFGG"},           {"ABCDEFGH", "ABCDEFGG"},
      {"ABCDEFG.X", "ABCDEFGG.X"},       {"ABCDEFGH.X", "ABCDEFGG.X"},
      {".BLT", "G.BLT"},                 {"A.B.C", "AG.B.C"},
      {"", "G"}};
  for (const auto& [header, colour] : cases) EXPECT_EQ(door::ColourBulletinName(header), colour) << header;
}

TEST_F(TopTen, BulletinNamesComeFromTheStoresFirstLine) {
  // Must exist before the second update, which writes its plain bulletin into it; a missing
  // directory is a run-time error.
  std::filesystem::create_directory("bulletins");
  dir.Write("Trakka.BUL", Lines({"BLT5", "300,A"}));
  t.door.UpdateTopTen(100);
  EXPECT_TRUE(dir.Exists("BLT5"));
  EXPECT_TRUE(dir.Exists("BLT5G"));
  EXPECT_FALSE(dir.Exists("Trakka.BLT"));
  EXPECT_EQ(t.s().TopTenHeader, "BLT5");
  EXPECT_EQ(StoreLines()[0], "BLT5");

  // The plain bulletin follows the path into the directory. The colour name keeps only the first
  // seven characters, "bulleti", so that file lands in the current directory.
  dir.Write("Trakka.BUL", Lines({"bulletins/TOP.BLT", "300,A"}));
  t.door.UpdateTopTen(100);
  EXPECT_EQ(SplitCrLf(dir.Read("bulletins/TOP.BLT")).size(), 14u);
  EXPECT_TRUE(dir.Exists("bulletiG.BLT")) << "the rule counts the path's characters too";
}

// --- Damaged and unwritable files ---

TEST_F(TopTen, StoreShorterThanTenBytesStartsAfresh) {
  // Below ten bytes the store counts as damaged and even its header is dropped, so the bulletins
  // go back to the default name.
  dir.Write("Trakka.BUL", "BAD.BLT\r\n");  // 9 bytes
  t.door.UpdateTopTen(100);
  EXPECT_EQ(StoreLines()[0], "Trakka.BLT");
  EXPECT_EQ(Entries()[0], " 100 ,SAMPLE CALLER");
  EXPECT_EQ(Entries()[1], " 0 ,NO NAME");
  EXPECT_FALSE(dir.Exists("BAD.BLT"));

  // One byte more and the header is kept. The missing entries then read as empty names and not as
  // "NO NAME".
  dir.Write("Trakka.BUL", "ABCDEFGH\r\n");  // 10 bytes: read, not damaged
  t.door.UpdateTopTen(50);
  EXPECT_EQ(StoreLines()[0], "ABCDEFGH");
  EXPECT_EQ(Entries()[0], " 50 ,SAMPLE CALLER");
  EXPECT_EQ(Entries()[9], " 0 ,");
  EXPECT_TRUE(dir.Exists("ABCDEFGG"));
}

TEST_F(TopTen, BulletinThatCannotBeWrittenIsAnErrorAndLeavesTheOldStore) {
  // 250 would go between A and B, so a store that had been replaced before the bulletin failed
  // would differ from this text.
  const std::string old = Lines({"no/such/dir/TOP.BLT", "300,A", "200,B"});
  dir.Write("Trakka.BUL", old);
  try {
    t.door.UpdateTopTen(250);
    FAIL() << "a bulletin path that cannot be written is a run-time error";
  } catch (const platform::RunTimeError& e) {
    EXPECT_EQ(e.number, platform::err::kPathNotFound);
  }
  EXPECT_EQ(dir.Read("Trakka.BUL"), old) << "the old store, untouched";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Trakka.BUL", "Trakka.BUL.LCK"}))
      << "no half-written file is left beside it";
}

// The update runs in a child process because the size limit holds for the whole process and would
// hit the test program's own files too. The child reports the run-time error's number as its exit
// status.
TEST_F(TopTen, FullDiskLeavesTheOldStoreWhole) {
  dir.Write("Trakka.BUL", Store(kTen));
  const std::string before = dir.Read("Trakka.BUL");
  // A file-size limit fails writes as a full disk does, for root too.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default this signal kills a process that writes past the limit. Ignored, the write fails
    // with an error instead, which the door can report.
    signal(SIGXFSZ, SIG_IGN);
    // 64 bytes are less than the store or either bulletin needs: the plain one's first line alone
    // takes 52 with its CR LF.
    struct rlimit limit{64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      t.door.UpdateTopTen(1000);
    } catch (const platform::RunTimeError& e) {
      _exit(e.number);
    }
    // Reached only when the update reported no error; 0 then fails the comparison in the parent.
    // _exit leaves without running destructors, so the child does not clean up what the parent
    // still uses.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), platform::err::kDiskFull);
  EXPECT_EQ(dir.Read("Trakka.BUL"), before);
  EXPECT_FALSE(dir.Exists("Trakka.BLT"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
      << "the store and its lock file, nothing half-written beside them";
}

// --- Several nodes at once ---

// Each of 20 processes merges 10 distinct scores for its own caller, all
// starting together; score(p, i) = 20 i + p + 1, so the ten best of all 200
// are the last scores of ten different callers.
TEST(TopTenNodes, ConcurrentUpdatesLoseNoScore) {
  TempDir dir(true);
  constexpr int kNodes = 20, kScores = 10;
  // A pipe as a starting gate: nothing is ever written to it, and the children wait in read until
  // its last write end is closed.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kNodes; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child must close its own copy of the write end, or its read would never see the end of
      // the pipe and would wait for ever.
      close(gate[1]);
      char c;
      while (read(gate[0], &c, 1) > 0) {
      }
      int status = 0;
      // Each child builds a door of its own, so the nodes share only the files. An exception
      // becomes exit status 1 and does not unwind into the test runner's code inside the child.
      try {
        TestDoor t;
        t.Start();
        t.s().ProgramName = t.s().ProgramTitle = "Trakka";
        t.s().CallerName = "NODE " + std::to_string(p);
        for (int i = 0; i < kScores; ++i) t.door.UpdateTopTen(20.0 * i + p + 1);
      } catch (...) {
        status = 1;
      }
      _exit(status);
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);  // every child starts now
  // All children must have ended before the store is read, or the last merges might still be
  // missing.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  door::TopTenStore store = door::ParseTopTenStore(platform::ReadTextLines("Trakka.BUL"));
  EXPECT_EQ(store.header, "Trakka.BLT");
  // In the last round i is 9, so node p scores 180 + p + 1. Node 19 has 200, node 18 has 199, and
  // so on down to node 10 with 191. One lost merge among these would bring in a lower score.
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(store.table[k].Score, 200 - k);
    EXPECT_EQ(store.table[k].Name, "NODE " + std::to_string(19 - k));
  }
  EXPECT_EQ(SplitCrLf(dir.Read("Trakka.BUL")).size(), 11u);
  EXPECT_EQ(SplitCrLf(dir.Read("Trakka.BLT")).size(), 14u);
  EXPECT_EQ(SplitCrLf(dir.Read("TrakkaG.BLT")).size(), 14u);
  // Offset 59 is column 60, where the score field of the plain bulletin begins.
  EXPECT_EQ(SplitCrLf(dir.Read("Trakka.BLT"))[3].substr(59), " 200");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4)
      << "the three files and the lock file, no leftovers";
}

// --- OfferTopTen ---

const std::string kPrompt = "                Would you like to see the Top Ten List? [Y/n] > ";
const std::string kSorry = "Sorry, couldn't find the Top Ten List!";

// Feeds the keys before calling the door, so the question and the pause find their input already
// waiting.
struct Offer : TopTen {
  // Answers the question with key (Enter alone when empty), then Enter at the pause.
  void Run(const std::string& key) {
    // The question takes a single key without Enter, so the final CR is left for the pause. An
    // empty key gives two CRs, one for each.
    t.line.Feed((key.empty() ? "\r" : key) + "\r");
    t.door.OfferTopTen();
  }
  // Replays what was sent on an emulated caller's screen and looks there, so escape sequences are
  // not mistaken for text.
  bool ShowedSorry() {
    CallerScreen caller;
    caller.Feed(t.line.sent);
    return caller.Shows(kSorry);
  }
};
TEST_F(Offer, AsksOnRowElevenInYellow) {
  t.line.Feed("n");
  t.door.OfferTopTen();
  // The position found must equal the length of the clearing sequences, 10 + 4 = 14 bytes, so the
  // question follows them directly. The NUL sent after the prompt is built with std::string(1,
  // '\0'), because appending the literal "\0" would add nothing.
  EXPECT_EQ(t.line.sent.find(E + "[11;1f" + E + "[1;33;40m" + kPrompt + std::string(1, '\0')),
            std::string(E + "[1;37;40m" + E + "[2J").size())
      << "after the clearing, the question";
  EXPECT_EQ(t.Text(11, 1, static_cast<int>(kPrompt.size())), kPrompt);
  // The prompt begins with 16 blanks, so column 17 holds its first letter.
  EXPECT_EQ(t.Attr(11, 17), terminal::MakeAttr(14, 0));
}

TEST_F(Offer, AnswersThatDecline) {
  // Makes a list that could be shown, so its absence below is due to the answer alone.
  t.door.UpdateTopTen(100);
  for (const char* key : {"n", "N"}) {
    t.ClearSent();
    t.line.Feed(key);
    t.door.OfferTopTen();
    EXPECT_EQ(t.line.sent.find("Top Ten Scores"), std::string::npos) << key;
    EXPECT_EQ(t.line.sent.find("Press <"), std::string::npos) << key;
    // The one key was taken, and no Enter was fed: a declined offer must not stop at a pause.
    EXPECT_TRUE(t.line.rx.empty());
  }
}

TEST_F(Offer, AnswersThatShowTheList) {
  t.door.UpdateTopTen(100);
  const std::vector<std::string> plain = SplitCrLf(dir.Read("Trakka.BLT"));
  // One colour per row: white title, green date, yellow rule, light red first place, light cyan
  // for ranks 2 to 10, yellow rule. These are the colours of the colour bulletin as screen
  // attribute numbers.
  const int colours[14] = {15, 10, 14, 12, 11, 11, 11, 11, 11, 11, 11, 11, 11, 14};
  // Only n and N decline; another letter or Enter alone counts as yes.
  for (const char* key : {"y", "x", ""}) {
    t.ClearSent();
    Run(key);
    for (int row = 1; row <= 14; ++row) {
      EXPECT_EQ(t.Row(row), plain[row - 1] + Blanks(80 - plain[row - 1].size())) << key << row;
      // The attribute is read at the row's first character that is not blank, found in the plain
      // line.
      EXPECT_EQ(t.Attr(row, 1 + static_cast<int>(plain[row - 1].find_first_not_of(' '))),
                terminal::MakeAttr(colours[row - 1], 0))
          << "key '" << key << "' row " << row;
    }
    CallerScreen caller;
    caller.Feed(t.line.sent);
    // Column 11 is the plain bulletin's place for an entry; the colour bulletin would put it in
    // column 12.
    EXPECT_EQ(caller.Text(4, 11, 17), " 1. SAMPLE CALLER") << key;
    EXPECT_NE(t.line.sent.find("Press <"), std::string::npos) << key << ": the pause";
    EXPECT_TRUE(t.line.rx.empty()) << "the pause took the Enter";
  }
}

TEST_F(Offer, UsesTheBulletinTheStoreNames) {
  dir.Write("Trakka.BUL", Lines({"OTHER.BLT", "300,A"}));
  dir.Write("OTHER.BLT", "first\r\nsecond\r\n");  // short: the rest shown empty
  // A name left from earlier in the visit must give way to the header read from the store.
  t.s().TopTenHeader = "Trakka.BLT";
  Run("y");
  EXPECT_EQ(t.s().TopTenHeader, "OTHER.BLT");
  EXPECT_EQ(t.Text(1, 1, 6), "first ");
  EXPECT_EQ(t.Text(2, 1, 6), "second");
  EXPECT_FALSE(ShowedSorry());
}

TEST_F(Offer, WithoutAStoreTheNameFromThisVisitServes) {
  // Besides writing the files, the update leaves the bulletin's name in TopTenHeader, which
  // OfferTopTen falls back on once the store is gone.
  t.door.UpdateTopTen(100);
  std::filesystem::remove("Trakka.BUL");
  Run("y");
  EXPECT_EQ(t.Text(4, 11, 17), " 1. SAMPLE CALLER");
  EXPECT_FALSE(ShowedSorry());
}

struct SorryCase {
  const char* what;
  std::string store;  // empty: no store
  // Whether the store file is there afterwards. Only the store that is too short gets deleted; one
  // that names a missing bulletin stays as it was.
  bool storeRemains;
};

class OfferSorry : public Offer, public ::testing::WithParamInterface<SorryCase> {};

TEST_P(OfferSorry, ShowsTheMessageAndWaitsForEnter) {
  const SorryCase& c = GetParam();
  if (!c.store.empty()) dir.Write("Trakka.BUL", c.store);
  // The nine-byte store names this file, and the file exists, so showing it would prove that the
  // damaged header had been used.
  dir.Write("BAD.BLT", "a bulletin that must not be shown\r\n");
  Run("y");
  CallerScreen caller;
  caller.Feed(t.line.sent);
  EXPECT_TRUE(caller.Shows(kSorry));
  EXPECT_FALSE(caller.Shows("a bulletin that must not be shown"));
  const size_t at = t.line.sent.find(kSorry);
  ASSERT_NE(at, std::string::npos);
  const std::string before = t.line.sent.substr(0, at);
  // The last double line break before the message; the 4 added below is its length. What follows
  // must be a cursor position, the colour and the 20 blanks, with nothing else before the message.
  const size_t breaks = before.rfind("\r\n\r\n");
  ASSERT_NE(breaks, std::string::npos) << "two line breaks first";
  const std::string piece = before.substr(breaks + 4);
  EXPECT_EQ(piece.substr(0, 2), E + "[");
  EXPECT_TRUE(piece.ends_with("1f" + E + "[1;31;40m" + Blanks(20))) << "centred in light red";
  // The 21 bytes after the message are passed over unchecked; the beep and the line break must
  // come right behind them.
  EXPECT_EQ(t.line.sent.substr(at + kSorry.size() + 21, 3), "\a\r\n") << "with a beep";
  EXPECT_NE(t.line.sent.find("Press <"), std::string::npos) << "the pause";
  EXPECT_TRUE(t.line.rx.empty()) << "the pause took the Enter";
  EXPECT_EQ(dir.Exists("Trakka.BUL"), c.storeRemains);
}

// The second and third stores are 15 and 18 bytes long, so they are read as whole and fail only
// when their bulletin cannot be found.
INSTANTIATE_TEST_SUITE_P(
    Table, OfferSorry,
    ::testing::Values(SorryCase{"no store and no name known", "", false},
                      SorryCase{"the store names a missing bulletin", Lines({"GONE.BLT", "1,A"}), true},
                      SorryCase{"a missing directory", Lines({"no/dir/X.BLT", "1,A"}), true},
                      SorryCase{"a store of 9 bytes is deleted", "BAD.BLT\r\n", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
