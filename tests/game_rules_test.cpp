// The game's rules: the one-to-five draw, the bet decision, the odds, the
// race loop, the payout, the way out through the top ten, and a long visit
// that keeps the stack of one race.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/version.h"
#include "terminal/screen.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_door.h"

using game::Screen;
using terminal::MakeAttr;
using testing_support::EndsProgram;
using testing_support::TempDir;
using testing_support::TestDoor;

namespace {

const std::string E = "\x1b";

// A value of the generator that makes RollOneToFive give horse k.
double Horse(int k) { return (k - 1) / 5.0 + 0.01; }

struct RulesTest : ::testing::Test {
  TestDoor t;
  game::Game g{t.door};
  RulesTest() {
    t.Start();
    g.state.Balance = 100;
    g.state.Bet = 2;
    g.state.Odds = 3;
  }
};

// ---- start-up ----------------------------------------------------------------

// The example's drop file with some lines replaced, and a configuration
// naming it, in a working directory.
struct StartUpTest : ::testing::Test {
  TempDir dir{true};
  std::unique_ptr<TestDoor> t;
  std::unique_ptr<game::Game> g;

  void Prepare(const std::map<int, std::string>& lines) {
    std::ifstream in(std::string(TRAKKA_SOURCE_DIR) + "/examples/local/DOOR.SYS", std::ios::binary);
    const std::string example{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> drop;
    for (size_t at = 0, end; (end = example.find("\r\n", at)) != std::string::npos; at = end + 2)
      drop.push_back(example.substr(at, end - at));
    ASSERT_EQ(drop.size(), 52u) << "the example drop file";
    for (const auto& [n, text] : lines) drop[static_cast<size_t>(n - 1)] = text;
    std::string bytes;
    for (const std::string& l : drop) bytes += l + "\r\n";
    dir.Write("DOOR.SYS", bytes);
    dir.Write("trakka.cfg", dir / "DOOR.SYS" + "\r\nSample BBS\r\nJohn\r\nSysop\r\n");
    t = std::make_unique<TestDoor>(dir / "trakka.cfg");
    g = std::make_unique<game::Game>(t->door);
  }
};

TEST_F(StartUpTest, LocalCallerGetsPurseStakeAndOdds) {
  Prepare({});
  t->random.values = {Horse(4)};
  EXPECT_EQ(g->StartUp(), Screen::Welcome);
  EXPECT_EQ(t->s().ProgramTitle, "Trakka");
  EXPECT_EQ(t->s().ProgramVersion, std::string(" Ver ") + game::kVersion);
  EXPECT_EQ(t->s().ProgramName, "Trakka");
  EXPECT_EQ(t->s().LocalMode, 1);
  EXPECT_EQ(g->state.Balance, 100);
  EXPECT_EQ(g->state.Bet, 2);
  EXPECT_EQ(g->state.Odds, 4) << "a race before any bet does not run at 0 to one";
  EXPECT_EQ(t->line.sent, "");
}

TEST_F(StartUpTest, RemoteCallerAnsweringTheProbeGoesOn) {
  Prepare({{1, "COM1:"}, {2, "2400"}, {20, "NG"}});
  t->line.onSend = [&](std::string_view b) {
    if (b.find("\x1b[6n") != std::string_view::npos) t->line.Feed("\x1b[1;1R");
  };
  EXPECT_EQ(g->StartUp(), Screen::Welcome);
  EXPECT_EQ(t->s().AnsiMode, -1);
}

TEST_F(StartUpTest, CallerWithoutAnsiIsSentHome) {
  Prepare({{1, "COM1:"}, {2, "2400"}, {20, "NG"}});
  EXPECT_TRUE(EndsProgram([&] { g->StartUp(); }));
  const std::string text = "Must have ansi.sys loaded!";
  std::string centred = std::string((79 - text.size()) / 2, ' ') + text;
  centred += std::string(79 - centred.size(), ' ');
  EXPECT_NE(t->line.sent.find(centred + std::string(1, '\0')), std::string::npos)
      << "bare centred text to a plain terminal";
  EXPECT_NE(t->line.sent.find("Thank you for using "), std::string::npos) << "the goodbye";
  EXPECT_EQ(t->line.sent.find("Welcome"), std::string::npos);
  EXPECT_FALSE(dir.Exists("Trakka.BUL")) << "the balance is not recorded";
  EXPECT_EQ(t->Text(12, 27, 26), text) << "centred on row 12 locally";
}

// ---- the draw ------------------------------------------------------------

TEST_F(RulesTest, RollOneToFiveMapsAndReseedsBeforeEveryDraw) {
  struct {
    double r;
    double k;
  } cases[] = {{0.0, 1}, {0.199, 1}, {0.2, 2}, {0.5, 3}, {0.79, 4}, {0.8, 5}, {0.99999, 5}};
  t.clock.Set(13, 20, 5, 42);
  int n = 0;
  for (const auto& c : cases) {
    t.random.values = {c.r};
    t.random.next = 0;
    EXPECT_EQ(g.RollOneToFive(), c.k) << "r = " << c.r;
    EXPECT_EQ(t.random.seeds, ++n) << "one seeding per draw";
  }
  EXPECT_DOUBLE_EQ(t.random.lastSeed, 13 * 3600 + 20 * 60 + 5.42) << "seeded from the time of day";
}

// ---- the bet ---------------------------------------------------------------

// What each answer on the bet screen does: bet that amount, or (0) draw the
// screen again with new odds and the bet unchanged.
struct BetCase {
  std::string answer;
  double bet;
};
void PrintTo(const BetCase& c, std::ostream* os) { *os << testing_support::CaseName("Answer", c.answer); }

class BetDecision : public ::testing::TestWithParam<BetCase> {};

TEST_P(BetDecision, ThroughTheBetScreen) {
  TestDoor t;
  t.Start();
  game::Game g(t.door);
  g.state.Bet = 10;  // a last bet, so a $2 decision is seen
  t.random.values = {Horse(2), Horse(5)};
  t.line.Feed(GetParam().answer + "\r");
  const Screen next = g.BetScreen();
  if (GetParam().bet == 0) {
    EXPECT_EQ(next, Screen::Bet) << "'" << GetParam().answer << "' is not allowed";
    EXPECT_EQ(g.state.Bet, 10);
    t.line.Feed("\r");
    g.BetScreen();
    EXPECT_EQ(g.state.Odds, 5) << "the redrawn screen draws new odds";
  } else {
    EXPECT_EQ(next, Screen::BetConfirm) << "'" << GetParam().answer << "'";
    EXPECT_EQ(g.state.Bet, GetParam().bet) << "'" << GetParam().answer << "'";
    EXPECT_EQ(g.state.Odds, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BetDecision,
    ::testing::Values(
        // 2 or less, text and the empty answer: the smallest stake.
        BetCase{"", 2}, BetCase{"0", 2}, BetCase{"1", 2}, BetCase{"2", 2}, BetCase{"-5", 2},
        BetCase{"abc", 2}, BetCase{"$20", 2}, BetCase{".5", 2}, BetCase{"-", 2},
        BetCase{"1e9", 2}, BetCase{"1 0", 2},
        // The allowed stakes, however they are written.
        BetCase{"5", 5}, BetCase{"5.0", 5}, BetCase{"05", 5}, BetCase{"  5", 5},
        BetCase{"+5", 5}, BetCase{"5 dollars", 5}, BetCase{"5.", 5}, BetCase{"10", 10},
        BetCase{"10.00", 10},
        // 20 and above: the largest stake.
        BetCase{"20", 20}, BetCase{"25", 20}, BetCase{"1000", 20}, BetCase{"20.5", 20},
        BetCase{std::string(400, '9'), 20},
        // Between 2 and 20 and not a stake: drawn again.
        BetCase{"2.5", 0}, BetCase{"2.01", 0}, BetCase{"3", 0}, BetCase{"7", 0},
        BetCase{"15", 0}, BetCase{"19.99", 0}, BetCase{"5.5", 0}, BetCase{"9.999", 0}),
                         ::testing::PrintToStringParamName());

TEST(BetNumber, LeadingNumber) {
  struct {
    std::string text;
    double v;
  } cases[] = {{"", 0},      {"   ", 0},   {"12", 12},    {"  12x", 12}, {"-3.5", -3.5},
               {"+.25", .25}, {"1.2.3", 1.2}, {"- 5", 0},    {"\t5", 0},    {"0.000", 0},
               {"0." + std::string(400, '0') + "1", 0}, {"5e3", 5},
               {"-1" + std::string(400, '0'), -std::numeric_limits<double>::infinity()}};
  for (const auto& c : cases) EXPECT_EQ(game::LeadingNumber(c.text), c.v) << "'" << c.text << "'";
}

TEST_F(RulesTest, QuitLeavesTheBetButTheOddsAreNew) {
  g.state.Bet = 5;
  g.state.Odds = 1;
  t.random.values = {Horse(4)};
  for (const char* q : {"q\r", "Q\r"}) {
    t.line.Feed(q);
    EXPECT_EQ(g.BetScreen(), Screen::MainMenu);
    EXPECT_EQ(g.state.Bet, 5);
    EXPECT_EQ(g.state.Odds, 4);
  }
}

// ---- the race ---------------------------------------------------------------

// Sprite pieces sent for a lane row.
int SpritesSent(const TestDoor& t, int row) {
  const std::string head = E + "[" + std::to_string(row) + ";";
  int n = 0;
  // Each piece runs from its position to its NUL.
  for (size_t at = t.line.sent.find(head); at != std::string::npos; at = t.line.sent.find(head, at + 1)) {
    const size_t end = t.line.sent.find('\0', at);
    if (t.line.sent.substr(at, end - at).find(game::kHorseSprite) != std::string::npos) ++n;
  }
  return n;
}

TEST_F(RulesTest, RaceMovesOneHorseAndRedrawsLanesFromItDown) {
  g.state.HorseCol.fill(12);
  // Horse 1 and horse 5 take turns; horse 1 moves first and finishes first.
  t.random.values = {Horse(1), Horse(5)};
  t.line.Feed("\r");
  t.ClearSent();
  EXPECT_EQ(g.RunRace(), Screen::RaceResult);
  EXPECT_EQ(g.state.Winner, 1);
  EXPECT_EQ(g.state.Col(1), 64);
  EXPECT_EQ(g.state.Col(5), 12 + 2 * 25);
  for (int k = 2; k <= 4; ++k) EXPECT_EQ(g.state.Col(k), 12);
  // A move of horse 1 redraws all five lanes, a move of horse 5 only its own.
  EXPECT_EQ(SpritesSent(t, 7), 26);
  EXPECT_EQ(SpritesSent(t, 9), 26);
  EXPECT_EQ(SpritesSent(t, 13), 26);
  EXPECT_EQ(SpritesSent(t, 15), 26 + 25);
  // The sprite at its last place, its two blanks over the previous one.
  EXPECT_EQ(t.Text(7, 64, 3), "  \x15");
  EXPECT_EQ(t.Text(11, 12, 5), "  \x15  ") << "an unmoved horse drawn at the start column";
  EXPECT_EQ(t.Attr(11, 14), MakeAttr(15, 0));
}

TEST_F(RulesTest, LanesAboveTheMoverAreNotDrawnUntilALowerHorseMoves) {
  g.state.HorseCol.fill(12);
  t.random.values = {Horse(3)};
  t.line.Feed("\r");
  g.RunRace();
  EXPECT_EQ(g.state.Winner, 3);
  EXPECT_EQ(SpritesSent(t, 7), 0);
  EXPECT_EQ(SpritesSent(t, 9), 0);
  EXPECT_EQ(t.Text(7, 12, 3), "   ");
  EXPECT_EQ(SpritesSent(t, 11), 26);
  EXPECT_EQ(SpritesSent(t, 15), 26);
}

TEST_F(RulesTest, OneBlinkingMarkerAtColumn67OfTheWinnersLane) {
  for (int winner = 1; winner <= 5; ++winner) {
    TestDoor u;
    u.Start();
    game::Game h(u.door);
    h.state.HorseCol.fill(12);
    u.random.values = {Horse(winner)};
    u.line.Feed("\r");
    h.RunRace();
    const int row = 2 * winner + 5;
    const std::string marker = "*" + std::to_string(winner) + "*";
    EXPECT_NE(u.line.sent.find(E + "[" + std::to_string(row) + ";67f" + E + "[5;37;40m" + marker +
                               std::string(1, '\0') + E + "[0m"),
              std::string::npos)
        << "horse " << winner;
    for (int r = 7; r <= 15; r += 2) {
      EXPECT_EQ(u.Text(r, 67, 3), r == row ? marker : "   ") << "horse " << winner << " row " << r;
    }
    EXPECT_EQ(u.Attr(row, 67), MakeAttr(15 + 16, 0));
  }
}

// ---- the race's pace ----------------------------------------------------------

// The clock's reading (seconds since midnight) at each of horse 1's steps, the
// first sprite piece a step sends being the one for lane 1.
struct PacedRace {
  TestDoor& t;
  std::vector<double> steps;
  explicit PacedRace(TestDoor& door) : t(door) {
    t.line.onSend = [this](std::string_view bytes) {
      if (bytes.rfind(E + "[7;", 0) == 0 && bytes.find(game::kHorseSprite) != std::string_view::npos)
        steps.push_back(t.clock.SecondsSinceMidnight());
    };
  }
};

// Every step lasts one frame of 0.05 s, whether the caller typed ahead (the
// pause sleeps) or not (it waits on the line and the keyboard): 26 steps of
// horse 1 make a race of 1.25 s, frame after frame, never one burst.
TEST_F(RulesTest, EachStepOfTheRaceLastsAFrame) {
  for (bool typedAhead : {true, false}) {
    TestDoor u;
    u.Start();
    game::Game h(u.door);
    h.state.HorseCol.fill(12);
    u.random.values = {Horse(1)};
    PacedRace race(u);
    if (typedAhead) u.line.Feed("\r");
    else u.clock.At(1.5, [&] { u.line.Feed("\r"); });
    ASSERT_EQ(h.RunRace(), Screen::RaceResult);
    ASSERT_EQ(race.steps.size(), 26u);
    for (size_t i = 1; i < race.steps.size(); ++i)
      EXPECT_NEAR(race.steps[i] - race.steps[i - 1], 0.05, 1e-6) << "step " << i << " typed ahead " << typedAhead;
    EXPECT_EQ(u.line.rx.size(), 0u) << "the Enter typed ahead was left to the prompt after the race";
  }
}

// A line slower than a frame paces the race itself: no pause is added to a
// step whose sends already took longer.
TEST_F(RulesTest, ASlowLinePacesTheRaceItself) {
  g.state.HorseCol.fill(12);
  t.random.values = {Horse(1)};
  t.line.Feed("\r");
  PacedRace race(t);
  auto record = t.line.onSend;
  t.line.onSend = [&](std::string_view bytes) {
    record(bytes);
    t.clock.Advance(0.02);  // each piece takes 20 ms on the wire
  };
  const int waitsBefore = t.waiter.waits;
  const double sleptBefore = t.clock.sleptSeconds;
  g.RunRace();
  ASSERT_EQ(race.steps.size(), 26u);
  // Five lanes of 20 ms each: a step of 0.1 s, all of it the line's.
  for (size_t i = 1; i < race.steps.size(); ++i) EXPECT_NEAR(race.steps[i] - race.steps[i - 1], 0.1, 1e-6);
  EXPECT_EQ(t.waiter.waits, waitsBefore) << "nothing waited";
  EXPECT_EQ(t.clock.sleptSeconds, sleptBefore);
}

// The pause is a checkpoint: a sysop key, a stop signal or a lost carrier half
// a second into the race is served before the next frame, and the last two end
// the visit mid-race, without the winner's marker.
TEST_F(RulesTest, TheRacePauseServesEventsWithinAFrame) {
  enum Event { SysopKey, Stop, Carrier };
  for (Event e : {SysopKey, Stop, Carrier}) {
    TestDoor u;
    u.Start();
    u.door.EnableKeyEvent(door::SysopKey::F7, true);
    u.door.ArmCarrierEvent(true);
    game::Game h(u.door);
    h.state.HorseCol.fill(12);
    u.random.values = {Horse(1)};
    u.line.Feed("\r");
    const double start = u.clock.SecondsSinceMidnight();
    double servedAt = -1;
    u.line.onSend = [&](std::string_view) {
      if (servedAt < 0 && u.s().CallerAlarm != 0) servedAt = u.clock.SecondsSinceMidnight();
    };
    u.clock.At(0.5, [&] {
      if (e == SysopKey) u.keyboard.PushScan(65);  // F7
      if (e == Stop) u.waiter.stop = true;
      if (e == Carrier) u.line.carrierLost = true;
    });
    const bool ended = EndsProgram([&] { h.RunRace(); });
    EXPECT_EQ(ended, e != SysopKey) << "event " << e;
    if (e == SysopKey) {
      ASSERT_GE(servedAt, 0) << "F7 was never served";
      EXPECT_LE(servedAt - start, 0.5 + 0.05 + 1e-6);
    } else {
      EXPECT_LE(u.clock.SecondsSinceMidnight() - start, 0.5 + 0.05 + 1e-6) << "event " << e;
      EXPECT_EQ(u.line.sent.find("*1*"), std::string::npos) << "event " << e;
    }
  }
}

// ---- payout ----------------------------------------------------------------

struct PayoutCase {
  int picked;
  double bet, odds, balance;
  double after;
  Screen next;
};
void PrintTo(const PayoutCase& c, std::ostream* os) { *os << testing_support::CaseName("Horse", c.picked, "Bet", c.bet, "Odds", c.odds, "Balance", c.balance); }

class Payout : public ::testing::TestWithParam<PayoutCase> {};

TEST_P(Payout, RiggedRaceThenResult) {
  const PayoutCase& c = GetParam();
  TestDoor t;
  t.Start();
  game::Game g(t.door);
  g.state.PickedHorse = static_cast<int16_t>(c.picked);
  g.state.Bet = c.bet;
  g.state.Odds = c.odds;
  g.state.Balance = c.balance;
  g.state.HorseCol.fill(12);
  t.random.values = {Horse(2)};  // horse 2 always wins
  t.line.Feed("\r\r\r");
  ASSERT_EQ(g.RunRace(), Screen::RaceResult);
  EXPECT_EQ(g.RaceResult(), c.next);
  EXPECT_EQ(g.state.Balance, c.after);
  EXPECT_EQ(g.state.Bet, c.bet) << "the stake stays for the next race";
  EXPECT_EQ(g.state.Odds, c.odds) << "the odds too";
}

INSTANTIATE_TEST_SUITE_P(Table, Payout,
                         ::testing::Values(PayoutCase{2, 20, 5, 100, 200, Screen::MainMenu},
                                           PayoutCase{2, 10, 3, 100, 130, Screen::MainMenu},
                                           PayoutCase{2, 2, 1, 0, 2, Screen::MainMenu},
                                           PayoutCase{1, 10, 3, 100, 90, Screen::MainMenu},
                                           PayoutCase{4, 5, 5, 5, 0, Screen::LeaveGame},
                                           PayoutCase{5, 20, 2, 10, -10, Screen::LeaveGame}),
                         ::testing::PrintToStringParamName());

TEST_F(RulesTest, TheBalanceShownIsTheSettledOne) {
  g.state.PickedHorse = 3;
  g.state.Winner = 1;
  g.state.Bet = 20;
  g.state.Balance = 10;
  t.line.Feed("\r\r");
  EXPECT_EQ(g.RaceResult(), Screen::LeaveGame);
  EXPECT_NE(t.line.sent.find("Your balance is $-10"), std::string::npos);
  EXPECT_NE(t.line.sent.find("SORRY - You Lost Your $ 20 Dollars"), std::string::npos);
}

// ---- leaving ----------------------------------------------------------------

// A door that can end: a drop file to write back and the score files in a
// temporary working directory.
struct LeaveTest : ::testing::Test {
  TempDir dir{true};
  TestDoor t;
  game::Game g{t.door};
  LeaveTest() {
    t.Start();
    t.s().ProgramTitle = "Trakka";
    t.s().ProgramVersion = " Ver 1.5";
    t.s().ProgramName = "Trakka";
    t.s().CallerName = "SAMPLE CALLER";
    t.s().BbsName = "Sample BBS";
    t.s().DropFilePath = dir / "DOOR.SYS";
    t.s().DropDoorSys = 1;
  }
  std::string StoreLine(int n) {
    std::string store = dir.Read("Trakka.BUL");
    size_t at = 0;
    for (int i = 1; i < n; ++i) at = store.find("\r\n", at) + 2;
    return store.substr(at, store.find("\r\n", at) - at);
  }
};

TEST_F(LeaveTest, RecordsTheBalanceOffersTheListShowsCreditsAndExits) {
  g.state.Balance = 150;
  t.line.Feed("n");
  EXPECT_TRUE(EndsProgram([&] { g.LeaveGame(); }));
  EXPECT_EQ(StoreLine(2), " 150 ,SAMPLE CALLER");
  const std::string& sent = t.line.sent;
  const size_t offer = sent.find("Would you like to see the Top Ten List?");
  ASSERT_NE(offer, std::string::npos);
  auto centred = [](const std::string& s) {
    std::string c = std::string((79 - s.size()) / 2, ' ') + s;
    return c + std::string(79 - c.size(), ' ');
  };
  const size_t c1 = sent.find(E + "[6;1f" + E + "[1;37;40m" + centred(std::string("Trakka Ver ") + game::kVersion), offer);
  const size_t c2 = sent.find(E + "[8;1f" + E + "[1;33;40m", offer);
  const size_t c3 = sent.find(E + "[10;1f" + E + "[1;35;40m" + centred("Sample BBS"), offer);
  EXPECT_NE(c1, std::string::npos);
  EXPECT_NE(c2, std::string::npos);
  EXPECT_NE(c3, std::string::npos);
  EXPECT_LT(c1, c2);
  EXPECT_LT(c2, c3);
  EXPECT_NE(sent.find("Thank you for using ", c3), std::string::npos) << "DoorExit's goodbye";
  EXPECT_TRUE(dir.Exists("DOOR.SYS")) << "the drop file is written back";
}

TEST_F(LeaveTest, ANegativeBalanceIsRecordedAsItIs) {
  std::string store = "Trakka.BLT\r\n";
  for (int i = 0; i < 10; ++i) store += "-50,SOMEONE\r\n";
  dir.Write("Trakka.BUL", store);
  g.state.Balance = -10;
  t.line.Feed("n");
  EXPECT_TRUE(EndsProgram([&] { g.LeaveGame(); }));
  EXPECT_EQ(StoreLine(2), "-10 ,SAMPLE CALLER");
}

// A whole visit from the menu: races won one after another, then Q. The
// screens run in a loop, so the last race runs at the same stack depth as
// the first.
TEST_F(LeaveTest, AThousandRacesKeepTheStackOfOne) {
  constexpr int kRaces = 1000;
  g.state.Balance = 100;
  g.state.Bet = 2;
  g.state.Odds = 1;
  t.random.values = {Horse(1)};
  std::string script;
  // Menu, horse, the change question, the start, the finish and the result pauses.
  for (int i = 0; i < kRaces; ++i) script += "2\r" "1" "\r" "\r" "\r" "\r";
  script += "q\r" "n";
  t.line.Feed(script);
  std::vector<uintptr_t> depth;
  t.line.onSend = [&](std::string_view bytes) {
    if (bytes.find("*1*") == std::string_view::npos) return;
    volatile char probe = 0;
    depth.push_back(reinterpret_cast<uintptr_t>(&probe));
  };
  EXPECT_TRUE(EndsProgram([&] { g.Run(Screen::MainMenu); }));
  ASSERT_EQ(depth.size(), static_cast<size_t>(kRaces));
  EXPECT_EQ(depth.front(), depth.back()) << "the stack grew by " << (depth.front() - depth.back())
                                         << " bytes over the visit";
  EXPECT_EQ(g.state.Balance, 100 + 2 * kRaces);
  EXPECT_EQ(StoreLine(2), " 2100 ,SAMPLE CALLER");
}

}  // namespace
