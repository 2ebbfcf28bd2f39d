// The game's screens as the caller and the sysop see them: every box, text
// and colour at its place, and where each answer leads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "terminal/screen.h"
#include "tests/support/caller_screen.h"
#include "tests/support/case_name.h"
#include "tests/support/test_door.h"

using game::Screen;
using terminal::MakeAttr;
using testing_support::CallerScreen;
using testing_support::TestDoor;

namespace {

// The escape character that opens an ANSI sequence, used to spell out the exact bytes expected on
// the line.
const std::string E = "\x1b";

// A started door with a game on it. Every pause (a "Press <" prompt) leaves
// a snapshot of both screens as they stood just before the prompt.
struct Snapshot {
  // Both members are copies, so a snapshot keeps its picture after the game has cleared the live
  // screen and sent more.
  terminal::Screen local;
  // The raw bytes sent so far, not a picture: a test feeds them to a CallerScreen to rebuild what
  // the caller's terminal shows.
  std::string callerBytes;
  // Reads len cells to the right from a 1-based row and column. The characters stay in the PC code
  // page, one byte per cell, so box pieces are compared as "\xCD" and the like, while
  // CallerScreen's Text gives them as UTF-8.
  std::string Text(int row, int col, int len) const {
    std::string s;
    for (int c = col; c < col + len; ++c) s += static_cast<char>(local.Read(row, c).ch);
    return s;
  }
  uint8_t Attr(int row, int col) const { return local.Read(row, col).attr; }
  // Unsigned, so that box characters above 127 compare equal to plain numbers such as 214.
  uint8_t Ch(int row, int col) const { return local.Read(row, col).ch; }
};

// The door is declared before the game because the game is built on it. Tests feed the whole
// script of keys first and then call one screen method, which consumes the keys and returns the
// next screen.
struct GameTest : ::testing::Test {
  TestDoor t;
  game::Game g{t.door};
  std::vector<Snapshot> pauses;

  // The names appear in the expected texts, and the money values are the starting point for the
  // sums: the winner's test, for one, counts on a balance of 100. The send hook is installed after
  // Start, so it records nothing from the start itself.
  GameTest() {
    t.Start();
    t.s().SysopName = "Jane Doe";
    t.s().FirstName = "SAM";
    g.state.Balance = 100;
    g.state.Bet = 2;
    g.state.Odds = 3;
    t.line.onSend = [this](std::string_view bytes) {
      // The local screen is written after the send: it still shows the screen.
      if (bytes.find("Press <") != std::string_view::npos) pauses.push_back({t.screen(), t.line.sent});
    };
  }
  // Answers as the caller types them.
  void Type(const std::string& keys) { t.line.Feed(keys); }
  // Builds a full 79-column row, with the odd blank on the right. "Sysop: Jane Doe" has 15
  // characters: (79 - 15) / 2 = 32 blanks go before it, so it starts in column 33, and 32 follow.
  // Comparing the whole row also proves that nothing else stands on it. The text must not exceed
  // 79 characters, since the subtraction is unsigned.
  std::string Centred(const std::string& text) {
    std::string s = std::string((79 - text.size()) / 2, ' ') + text;
    return s + std::string(79 - s.size(), ' ');
  }
};

// ---- welcome and instructions -------------------------------------------

TEST_F(GameTest, WelcomeBoxThenQuestion) {
  // The first Enter ends the pause under the welcome box; "n" and Enter answer the question that
  // follows.
  Type("\r" "n\r");
  EXPECT_EQ(g.WelcomeScreen(), Screen::MainMenu);
  ASSERT_EQ(pauses.size(), 1u);
  // The box has to be read from the snapshot, because by the time the method returns the live
  // screen holds the question.
  const Snapshot& p = pauses[0];
  // Style 3: double sides, single top and bottom.
  EXPECT_EQ(p.Ch(6, 25), 214);
  EXPECT_EQ(p.Ch(6, 54), 183);
  EXPECT_EQ(p.Ch(10, 25), 211);
  EXPECT_EQ(p.Ch(10, 54), 189);
  EXPECT_EQ(p.Ch(8, 25), 186);
  EXPECT_EQ(p.Ch(6, 40), 196);
  EXPECT_EQ(p.Attr(6, 25), MakeAttr(14, 0));
  EXPECT_EQ(p.Attr(7, 26), MakeAttr(0, 1)) << "filled black on blue";
  EXPECT_EQ(p.Attr(9, 53), MakeAttr(0, 1));
  EXPECT_EQ(p.Text(8, 27, 27), "Welcome to the Trakka Game!");
  EXPECT_EQ(p.Attr(8, 27), MakeAttr(15, 1));
  EXPECT_EQ(p.Text(17, 1, 79), Centred("Sysop: Jane Doe"));
  EXPECT_EQ(p.Attr(17, 33), MakeAttr(11, 0));

  // The same screen is checked again from the bytes sent, since the local screen and the caller's
  // terminal are written separately and one could be right while the other is wrong.
  CallerScreen caller;
  caller.Feed(p.callerBytes);
  EXPECT_EQ(caller.Text(6, 25, 3), "╓──");
  // Column 55 is included to show that nothing is drawn beyond the corner in column 54.
  EXPECT_EQ(caller.Text(10, 53, 3), "─╜ ");
  EXPECT_EQ(caller.Text(8, 27, 27), "Welcome to the Trakka Game!");
  EXPECT_EQ(caller.Cell(8, 27).fg, 15);
  EXPECT_EQ(caller.Cell(8, 27).bg, 4) << "PC blue is ANSI 44";
  EXPECT_EQ(caller.Text(17, 33, 15), "Sysop: Jane Doe");

  // After the pause the screen is cleared and the question stands alone.
  EXPECT_EQ(t.Text(12, 5, 33), "Would you like instructions SAM? ");
  EXPECT_EQ(t.Attr(12, 5), MakeAttr(13, 0));
  EXPECT_EQ(t.Text(8, 27, 7), "       ");
}

// With no first name the blank that precedes it stays, so the prompt reads "instructions ? " and
// is 30 characters long instead of 33.
TEST_F(GameTest, QuestionWithoutFirstName) {
  t.s().FirstName = "";
  Type("\r\r");
  g.WelcomeScreen();
  EXPECT_EQ(t.Text(12, 5, 30), "Would you like instructions ? ");
}

// The keys a caller types and the screen they must lead to. Several suites share it, and each test
// adds the Enters its own screen needs, so typed holds the answer alone.
struct AnswerCase {
  std::string typed;
  Screen next;
};
// GoogleTest finds this by argument-dependent lookup, and PrintToStringParamName turns its output
// into the test's name. Names must be unique within a suite, so answers such as "y", " y" and "y "
// have to print differently.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << testing_support::CaseName("Typed", c.typed); }

// GameTest already brings ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class WelcomeAnswer : public GameTest, public ::testing::WithParamInterface<AnswerCase> {};

// The answer is compared whole and untrimmed, though in either case: "yes", " y" and "y " all go
// on to the main menu. The leading Enter is for the welcome pause.
TEST_P(WelcomeAnswer, OnlyAWholeYShowsTheInstructions) {
  Type("\r" + GetParam().typed + "\r");
  EXPECT_EQ(g.WelcomeScreen(), GetParam().next) << "answer '" << GetParam().typed << "'";
}

INSTANTIATE_TEST_SUITE_P(Table, WelcomeAnswer,
                         ::testing::Values(AnswerCase{"y", Screen::Instructions},
                                           AnswerCase{"Y", Screen::Instructions},
                                           AnswerCase{"yes", Screen::MainMenu},
                                           AnswerCase{" y", Screen::MainMenu},
                                           AnswerCase{"y ", Screen::MainMenu},
                                           AnswerCase{"", Screen::MainMenu},
                                           AnswerCase{"n", Screen::MainMenu}),
                         ::testing::PrintToStringParamName());

TEST_F(GameTest, InstructionsPage) {
  Type("\r");
  EXPECT_EQ(g.InstructionsScreen(), Screen::MainMenu);
  ASSERT_EQ(pauses.size(), 1u);
  const Snapshot& p = pauses[0];
  EXPECT_EQ(p.Text(2, 6, 66), "The main menu offers the option to place a bet - go to races - see");
  EXPECT_EQ(p.Text(18, 6, 58), "You either win/lose and are brought back to the Main Menu!");
  // The line has 71 characters from column 6, so its last one, a blank, falls in column 76, whose
  // colour is checked below.
  EXPECT_EQ(p.Text(11, 6, 71),
            "First you place a bet - the default bet is $2.00 - you can bet $5.00 - ");
  EXPECT_EQ(p.Attr(2, 6), MakeAttr(14, 0));
  EXPECT_EQ(p.Attr(2, 5), MakeAttr(7, 0)) << "column 6, not 5";
  EXPECT_EQ(p.Attr(11, 76), MakeAttr(14, 0)) << "the trailing blank is written";
  // The three blank lines: 19, 49 and 26 blanks in yellow.
  for (auto [row, len] : {std::pair{5, 19}, {10, 49}, {17, 26}}) {
    // A written blank and a cleared cell read the same, so the colour tells them apart. For row 5
    // the 19 blanks end in column 6 + 19 - 1 = 24, still yellow, and column 25 has the default
    // colour.
    EXPECT_EQ(p.Attr(row, 6 + len - 1), MakeAttr(14, 0)) << "row " << row;
    EXPECT_EQ(p.Attr(row, 6 + len), MakeAttr(7, 0)) << "row " << row;
  }
}

// ---- main menu -------------------------------------------------------------

TEST_F(GameTest, MainMenuFrame) {
  // An answer that is no menu item makes MainMenu return itself without going elsewhere, which
  // leaves the finished menu on the screen to be inspected.
  Type("x\r");
  EXPECT_EQ(g.MainMenu(), Screen::MainMenu);
  // The title piece takes 13 of the 28 cells between the corners. The 15 left cannot be split
  // evenly, so 7 go to the left and 8 to the right.
  EXPECT_EQ(t.Text(6, 27, 30), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB5 Main Menu \xC6"
                               "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(t.Text(15, 27, 30), "\xC8" + std::string(28, '\xCD') + "\xBC");
  EXPECT_EQ(t.Attr(6, 27), MakeAttr(14, 1));
  EXPECT_EQ(t.Attr(7, 28), MakeAttr(1, 1)) << "blue fill";
  const char* items[] = {"1. Place your bets!", "2. Go to the Races!", "3. See high scores!",
                         "4. View your score!", "5. Get Instructions!", "Q. Go back to BBS!"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(t.Text(8 + i, 32, static_cast<int>(std::string(items[i]).size())), items[i]);
    EXPECT_EQ(t.Attr(8 + i, 32), MakeAttr(15, 1));
  }
  EXPECT_EQ(t.Text(17, 29, 25), "Please make a selection? ");
  EXPECT_EQ(t.Attr(17, 29), MakeAttr(13, 0));
  // The prompt fills columns 29 to 53, its trailing blank included, so the echo lands in 54.
  EXPECT_EQ(t.Text(17, 54, 1), "x") << "the answer echoes after the prompt";
}

class MenuAnswer : public GameTest, public ::testing::WithParamInterface<AnswerCase> {};

// Choice 3 is missing from the table because it does not return straight away: it goes on to offer
// the top ten list and needs one more key, so it has a test of its own below.
TEST_P(MenuAnswer, Dispatch) {
  Type(GetParam().typed + "\r");
  EXPECT_EQ(g.MainMenu(), GetParam().next) << "answer '" << GetParam().typed << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Table, MenuAnswer,
    ::testing::Values(AnswerCase{"1", Screen::Bet}, AnswerCase{"2", Screen::HorseMenu},
                      AnswerCase{"4", Screen::Score}, AnswerCase{"5", Screen::Instructions},
                      AnswerCase{"q", Screen::LeaveGame}, AnswerCase{"Q", Screen::LeaveGame},
                      AnswerCase{"", Screen::MainMenu}, AnswerCase{" 1", Screen::MainMenu},
                      AnswerCase{"1 ", Screen::MainMenu}, AnswerCase{"12", Screen::MainMenu},
                      AnswerCase{"quit", Screen::MainMenu}, AnswerCase{"6", Screen::MainMenu}),
                         ::testing::PrintToStringParamName());

// The "n" has no Enter after it, as the offer takes a single key.
TEST_F(GameTest, HighScoresClearThenOfferThenMenu) {
  Type("3\r" "n");
  t.ClearSent();
  EXPECT_EQ(g.MainMenu(), Screen::MainMenu);
  const std::string& sent = t.line.sent;
  // The last clear is the one that matters: what follows it is what the caller still sees when the
  // method returns.
  size_t clear = sent.rfind(t.s().ClearSeq);
  // This has to stop the test: a search starting from npos finds nothing, so the check that the
  // menu is absent would pass without having looked at anything.
  ASSERT_NE(clear, std::string::npos);
  EXPECT_NE(sent.find("Would you like to see the Top Ten List?", clear), std::string::npos);
  EXPECT_EQ(sent.find("Place your bets", clear), std::string::npos) << "menu not drawn again here";
}

// ---- bet, confirmation, score ---------------------------------------------

TEST_F(GameTest, BetScreenLayout) {
  // The draw maps fifths of the range to 1 to 5. 0.6 is (4 - 1) / 5, the lower edge of the fourth
  // fifth, so the odds become 4.
  t.random.values = {0.6};
  Type("5\r");
  t.ClearSent();
  EXPECT_EQ(g.BetScreen(), Screen::BetConfirm);
  EXPECT_EQ(g.state.Odds, 4);
  EXPECT_EQ(g.state.Bet, 5);
  // Each rule covers columns 17 to 66, and the cells on both sides must be blank, which pins its
  // length as well as its place.
  for (int row : {7, 9}) {
    EXPECT_EQ(t.Text(row, 17, 50), std::string(50, '\xCD')) << "row " << row;
    EXPECT_EQ(t.Text(row, 16, 1), " ");
    EXPECT_EQ(t.Text(row, 67, 1), " ");
    EXPECT_EQ(t.Attr(row, 40), MakeAttr(1, 0));
  }
  EXPECT_EQ(t.Text(8, 25, 33), "This is where you place your bet!");
  EXPECT_EQ(t.Attr(8, 25), MakeAttr(11, 0));
  EXPECT_EQ(t.Text(12, 32, 21), "Minimum bet is $2.00!");
  EXPECT_EQ(t.Attr(12, 32), MakeAttr(15, 0));
  EXPECT_EQ(t.Text(14, 19, 45), "You can bet $2.00 - $5.00 - $10.00 or $20.00!");
  EXPECT_EQ(t.Attr(14, 19), MakeAttr(11, 0));
  EXPECT_EQ(t.Text(18, 18, 47), "Enter Amount to bet or (Q) for Menu (Enter=2)? ");
  // The bell leaves no cell on a screen, so it can be seen only in the bytes. The match also fixes
  // the cursor position and the bright white colour sent just before the text.
  EXPECT_NE(t.line.sent.find(E + "[18;18f" + E + "[1;37;40mEnter Amount to bet or (Q) for Menu "
                                                  "(Enter=2)? \a"),
            std::string::npos)
      << "the prompt beeps";
}

TEST_F(GameTest, ConfirmationLayout) {
  g.state.Bet = 5;
  Type("\r");
  EXPECT_EQ(g.BetConfirmScreen(), Screen::HorseMenu);
  ASSERT_EQ(pauses.size(), 1u);
  const Snapshot& p = pauses[0];
  // A number that is not negative is printed with a blank where the sign would be, hence "$ 5".
  EXPECT_EQ(p.Text(12, 1, 79), Centred("Your bet is $ 5"));
  EXPECT_EQ(p.Attr(12, 33), MakeAttr(14, 0));
  EXPECT_EQ(p.Text(16, 28, 27), "Use (E) to change your bet!");
  EXPECT_EQ(p.Attr(16, 28), MakeAttr(15, 0));
  // The rule is as long as the 27 characters above it, columns 28 to 54. The blanks in 27 and 55
  // show it is no longer.
  EXPECT_EQ(p.Text(17, 27, 29), " " + std::string(27, '\xCD') + " ") << "underlines the text";
  EXPECT_EQ(p.Attr(17, 28), MakeAttr(13, 0));
}

class ConfirmAnswer : public GameTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ConfirmAnswer, OnlyEChangesTheBet) {
  // No Enter is added here, unlike the menu's answers. The empty receive buffer afterwards proves
  // that the screen took this one key and did not wait for a line.
  Type(GetParam().typed);
  EXPECT_EQ(g.BetConfirmScreen(), GetParam().next);
  EXPECT_TRUE(t.line.rx.empty()) << "one key is read";
}

INSTANTIATE_TEST_SUITE_P(Table, ConfirmAnswer,
                         ::testing::Values(AnswerCase{"e", Screen::Bet}, AnswerCase{"E", Screen::Bet},
                                           AnswerCase{"\r", Screen::HorseMenu},
                                           AnswerCase{"x", Screen::HorseMenu}),
                         ::testing::PrintToStringParamName());

TEST_F(GameTest, ScoreLine) {
  struct {
    std::string first;
    double balance;
    std::string line;
  } cases[] = {{"SAM", 100, "Your current score SAM Is $ 100"},
               {"", 100, "Your current score  Is $ 100"},
               {"SAM", -3, "Your current score SAM Is $-3"}};
  // Each case gets a new door and game, so no text from an earlier case can remain on the screen
  // and satisfy a check.
  for (const auto& c : cases) {
    TestDoor u;
    u.Start();
    game::Game h(u.door);
    u.s().FirstName = c.first;
    h.state.Balance = c.balance;
    u.line.Feed("\r");
    EXPECT_EQ(h.ScoreScreen(), Screen::MainMenu);
    // One cell more than the line is read, to show that it ends there. In the last case the minus
    // sign takes the place of the blank: "$-3" against "$ 100".
    EXPECT_EQ(u.Text(14, 23, static_cast<int>(c.line.size()) + 1), c.line + " ");
    EXPECT_EQ(u.Attr(14, 23), MakeAttr(14, 0));
    // The rule has a fixed length of 36, columns 23 to 58, whatever the name and balance: the
    // three lines above it are 31, 28 and 29 characters long.
    EXPECT_EQ(u.Text(15, 23, 36), std::string(36, '\xCD'));
    EXPECT_EQ(u.Attr(15, 58), MakeAttr(15, 0));
    EXPECT_EQ(u.Text(15, 59, 1), " ");
  }
}

// ---- horse menu and track --------------------------------------------------

TEST_F(GameTest, HorseMenuLayoutAndSingleKey) {
  Type("3");  // no Enter: one key is the whole answer
  EXPECT_EQ(g.HorseMenu(), Screen::RaceTrack);
  EXPECT_EQ(g.state.PickedHorse, 3);
  EXPECT_EQ(t.Text(4, 1, 79),
            Centred("If you haven't placed a BET - Default BET is $2.00 or your Last Bet!"));
  EXPECT_EQ(t.Attr(4, 6), MakeAttr(11, 0));
  // Style 4: single sides, double top and bottom, titled.
  EXPECT_EQ(t.Text(8, 30, 20), "\xD5\xCD\xCD\xB5 Horse Menu \xC6\xCD\xCD\xB8");
  EXPECT_EQ(t.Text(16, 30, 20), "\xD4" + std::string(18, '\xCD') + "\xBE");
  EXPECT_EQ(t.Text(12, 30, 1), "\xB3");
  EXPECT_EQ(t.Attr(8, 30), MakeAttr(13, 0));
  EXPECT_EQ(t.Attr(9, 31), MakeAttr(7, 0)) << "not filled";
  const char* names[] = {"1. Thunder  ", "2. Silver   ", "3. Trigger  ", "4. Flash    ",
                         "5. Quickie  "};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(t.Text(10 + k, 35, 12), names[k]);
    // Column 46 is the last of the 12 cells from 35. It is blank for all five names, so its yellow
    // shows that the padding was written.
    EXPECT_EQ(t.Attr(10 + k, 46), MakeAttr(14, 0)) << "padded to 12 in yellow";
  }
  EXPECT_EQ(t.Text(18, 18, 47), "What Horse will win? (1 to 5) or (Q) for menu! ");
  EXPECT_EQ(t.Attr(18, 18), MakeAttr(15, 0));
}

class HorseAnswer : public GameTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(HorseAnswer, KeyDecides) {
  // Zero is no horse's number, so a zero left at the end proves that a bad key or Q did not touch
  // the pick.
  g.state.PickedHorse = 0;
  // The Enter is for the pause after a bad key; Enter alone is itself a bad key.
  Type(GetParam().typed.empty() ? "\r\r" : GetParam().typed + "\r");
  Screen next = g.HorseMenu();
  EXPECT_EQ(next, GetParam().next) << "key '" << GetParam().typed << "'";
  const bool bad = next == Screen::HorseMenu;
  // A bad key gives exactly one pause, with the message, and a good key or Q gives none. The
  // assertion also guards the access to pauses[0] below.
  ASSERT_EQ(pauses.size(), bad ? 1u : 0u);
  if (bad) {
    EXPECT_EQ(pauses[0].Text(15, 15, 61),
              "There are only five horses, pick 1,2,3,4 or 5 or Q to return?");
    EXPECT_EQ(pauses[0].Attr(15, 15), MakeAttr(15, 0));
    EXPECT_EQ(pauses[0].Text(10, 35, 10), std::string(10, ' ')) << "cleared first";
  }
  if (next == Screen::RaceTrack)
    EXPECT_EQ(g.state.PickedHorse, GetParam().typed[0] - '0');
  else
    EXPECT_EQ(g.state.PickedHorse, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HorseAnswer,
    ::testing::Values(AnswerCase{"1", Screen::RaceTrack}, AnswerCase{"5", Screen::RaceTrack},
                      AnswerCase{"q", Screen::MainMenu}, AnswerCase{"Q", Screen::MainMenu},
                      AnswerCase{"", Screen::HorseMenu}, AnswerCase{"0", Screen::HorseMenu},
                      AnswerCase{"6", Screen::HorseMenu}, AnswerCase{"a", Screen::HorseMenu},
                      AnswerCase{" ", Screen::HorseMenu}),
                         ::testing::PrintToStringParamName());

TEST_F(GameTest, TrackLayout) {
  g.state.PickedHorse = 3;
  g.state.Odds = 4;
  g.state.Bet = 10;
  // Columns as an earlier race might leave them, 64 being where a winner stops. The track screen
  // must set all five back to 12, because RunRace moves the horses on from whatever columns it
  // finds.
  g.state.HorseCol = {40, 2, 64, 0, 30};
  // The first Enter declines to change the horse, the second ends the pause before the start.
  Type("\r\r");
  EXPECT_EQ(g.RaceTrackScreen(), Screen::RunRace);
  ASSERT_EQ(pauses.size(), 1u) << "a pause before the start";
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(g.state.Col(k), 12);
  const Snapshot& p = pauses[0];

  EXPECT_EQ(p.Text(2, 32, 20), "You Picked Horse # 3");
  // Adding 16 to the foreground colour marks the text as blinking.
  EXPECT_EQ(p.Attr(2, 32), MakeAttr(14 + 16, 0)) << "blinking";
  EXPECT_EQ(p.Text(3, 27, 30), "The Winning odds are 4 to one!");
  EXPECT_EQ(p.Attr(3, 27), MakeAttr(15, 0));
  EXPECT_EQ(p.Text(5, 11, 1), "\xD5");
  EXPECT_EQ(p.Text(17, 71, 1), "\xBE");
  EXPECT_NE(p.Text(5, 11, 61).find("\xB5 Race Track \xC6"), std::string::npos);
  EXPECT_EQ(p.Attr(5, 11), MakeAttr(15, 0));
  // Lane k lies on row 2k + 5, so horses 1 to 5 run on rows 7, 9, 11, 13 and 15, with the dividers
  // on the even rows between them.
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(p.Text(2 * k + 5, 2, 8), "Horse " + std::to_string(k) + "!");
    EXPECT_EQ(p.Attr(2 * k + 5, 2), MakeAttr(13, 0));
    // These 52 cells are columns 12 to 63, from the start up to the finish line in 64.
    EXPECT_EQ(p.Text(2 * k + 5, 12, 52), std::string(52, ' ')) << "no horse drawn yet";
  }
  for (int row : {8, 10, 12, 14}) {
    // From column 12: three blanks, 49 dashes in columns 15 to 63, the finish line in 64 and a
    // blank in 65.
    EXPECT_EQ(p.Text(row, 12, 54), "   " + std::string(49, '\xC4') + "\xB3 ") << "row " << row;
    EXPECT_EQ(p.Attr(row, 15), MakeAttr(15, 0));
  }
  // The finish line runs through all rows inside the frame, whose edges are rows 5 and 17. On the
  // divider rows its light red must win over the divider's white.
  for (int row = 6; row <= 16; ++row) {
    EXPECT_EQ(p.Ch(row, 64), 0xB3) << "finish line, row " << row;
    EXPECT_EQ(p.Attr(row, 64), MakeAttr(12, 0));
  }
  EXPECT_EQ(p.Ch(17, 64), 0xCD) << "the frame's bottom edge is left alone";
  EXPECT_EQ(p.Text(18, 31, 20), "You bet $ 10 Dollars");
  EXPECT_EQ(p.Attr(18, 31), MakeAttr(11, 0));
  EXPECT_EQ(p.Text(21, 24, 37), "Want to change your horse? <Enter=N> ");
  EXPECT_EQ(p.Attr(21, 24), MakeAttr(13, 0));

  CallerScreen caller;
  caller.Feed(p.callerBytes);
  EXPECT_EQ(caller.Text(2, 32, 20), "You Picked Horse # 3");
  EXPECT_TRUE(caller.Cell(2, 32).blink);
  EXPECT_EQ(caller.Text(8, 63, 3), "─│ ");
  EXPECT_EQ(caller.Text(3, 27, 30), "The Winning odds are 4 to one!");
  EXPECT_FALSE(caller.Cell(3, 27).blink) << "the blink was reset after the first line";
}

class ChangeHorse : public GameTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ChangeHorse, OnlyYGoesBack) {
  g.state.PickedHorse = 1;
  // After "y" the first Enter completes the answer and the second stays unread, since the method
  // returns without a pause. The other answers use the second one for the pause before the start.
  Type(GetParam().typed + "\r\r");
  EXPECT_EQ(g.RaceTrackScreen(), GetParam().next);
  EXPECT_EQ(pauses.size(), GetParam().next == Screen::RunRace ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, ChangeHorse,
                         ::testing::Values(AnswerCase{"y", Screen::HorseMenu},
                                           AnswerCase{"Y", Screen::HorseMenu},
                                           AnswerCase{"", Screen::RunRace},
                                           AnswerCase{"n", Screen::RunRace},
                                           AnswerCase{"yes", Screen::RunRace}),
                         ::testing::PrintToStringParamName());

// ---- results -----------------------------------------------------------------

TEST_F(GameTest, WinnerCircle) {
  // The pick equals the winner, so the payout is bet times odds, 20 * 5 = 100, and the fixture's
  // balance of 100 grows to 200. The screen shows the balance after the payout.
  g.state.PickedHorse = 2;
  g.state.Winner = 2;
  g.state.Bet = 20;
  g.state.Odds = 5;
  Type("\r");
  EXPECT_EQ(g.RaceResult(), Screen::MainMenu);
  ASSERT_EQ(pauses.size(), 1u);
  const Snapshot& p = pauses[0];
  EXPECT_EQ(p.Text(6, 1, 79), Centred("You won $ 100 Dollars"));
  EXPECT_EQ(p.Attr(6, 30), MakeAttr(13 + 16, 0));
  EXPECT_EQ(p.Text(9, 15, 51), "\xC9" + std::string(16, '\xCD') + "\xB5 Winner Circle \xC6" +
                                   std::string(16, '\xCD') + "\xBB");
  EXPECT_EQ(p.Text(15, 15, 1), "\xC8");
  EXPECT_EQ(p.Text(15, 65, 1), "\xBC");
  EXPECT_EQ(p.Attr(9, 15), MakeAttr(15, 4));
  EXPECT_EQ(p.Attr(10, 16), MakeAttr(15, 4)) << "red fill";
  EXPECT_EQ(p.Attr(14, 64), MakeAttr(15, 4));
  EXPECT_EQ(p.Text(12, 23, 34), "CONGRATULATIONS - YOU'RE A WINNER!");
  EXPECT_EQ(p.Attr(12, 23), MakeAttr(15, 4));
  EXPECT_EQ(p.Text(17, 1, 79), Centred("Your balance is $ 200"));
  EXPECT_EQ(p.Attr(17, 30), MakeAttr(11, 0));

  CallerScreen caller;
  caller.Feed(p.callerBytes);
  EXPECT_TRUE(caller.Cell(6, 30).blink);
  EXPECT_EQ(caller.Text(12, 23, 34), "CONGRATULATIONS - YOU'RE A WINNER!");
  EXPECT_EQ(caller.Cell(12, 23).bg, 1) << "PC red is ANSI 41";
  // The win line blinks and the balance below it must not, so the blink has to be reset in the
  // bytes between them.
  EXPECT_FALSE(caller.Cell(17, 30).blink);
}

TEST_F(GameTest, LoserBoxThenBrokeBox) {
  g.state.PickedHorse = 2;
  g.state.Winner = 4;
  g.state.Bet = 5;
  // The stake is the whole balance: 5 - 5 = 0. A balance of exactly zero already ends the game, so
  // a second box with its own pause follows and the next screen is LeaveGame, not the menu.
  g.state.Balance = 5;
  Type("\r\r");
  EXPECT_EQ(g.RaceResult(), Screen::LeaveGame);
  ASSERT_EQ(pauses.size(), 2u);
  const Snapshot& lost = pauses[0];
  EXPECT_EQ(lost.Text(9, 15, 51), "\xC9" + std::string(18, '\xCD') + "\xB5 Loser Box \xC6" +
                                      std::string(18, '\xCD') + "\xBB");
  EXPECT_EQ(lost.Attr(9, 15), MakeAttr(11, 0));
  EXPECT_EQ(lost.Attr(10, 16), MakeAttr(9, 0)) << "light blue fill";
  EXPECT_EQ(lost.Text(12, 24, 33), "SORRY - You Lost Your $ 5 Dollars");
  EXPECT_EQ(lost.Attr(12, 24), MakeAttr(15, 0));
  EXPECT_EQ(lost.Text(17, 1, 79), Centred("Your balance is $ 0"));
  EXPECT_EQ(lost.Attr(17, 31), MakeAttr(13, 0));

  const Snapshot& broke = pauses[1];
  // Without a title the top edge is one unbroken run of 50 between the corners, columns 15 to 66,
  // where the loser box ends in 65.
  EXPECT_EQ(broke.Text(9, 15, 52), "\xC9" + std::string(50, '\xCD') + "\xBB") << "no title";
  EXPECT_EQ(broke.Text(15, 66, 1), "\xBC") << "one column wider";
  EXPECT_EQ(broke.Attr(9, 15), MakeAttr(15, 4));
  EXPECT_EQ(broke.Attr(11, 16), MakeAttr(15, 4));
  EXPECT_EQ(broke.Text(12, 17, 48), "You lost all your money for this game - goodbye!");
  EXPECT_EQ(broke.Attr(12, 17), MakeAttr(15, 4));
  EXPECT_EQ(broke.Text(17, 1, 30), std::string(30, ' ')) << "cleared after the loser box";
}

}  // namespace
