// The built trakka program on a real pty: the test is the caller on the
// master side (tests/support/door_process.h), the door has the slave as
// COM1 and no terminal of its own. What the caller's terminal shows is
// judged by libvterm; after the door ends, the files it leaves in the node
// directory: DOOR.SYS written back, the top-ten store and bulletins, no
// error log.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/caller_screen.h"
#include "tests/support/door_process.h"
#include "tests/support/drop_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/visit_steps.h"

namespace fs = std::filesystem;
using testing_support::CrLfText;
using testing_support::DoorProcess;
using testing_support::PcColourIndex;
using testing_support::TempDir;

namespace {

constexpr int kMinutesAtEntry = 45;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", at)) {
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  if (at < text.size()) lines.push_back(text.substr(at));  // a last line without CR LF
  return lines;
}

int MinuteOfDay() {
  time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  return local.tm_hour * 60 + local.tm_min;
}

std::set<std::string> FileNames(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// True when the row holds exactly the text centred on a line of the width
// (within the one blank an odd remainder leaves to rounding).
bool ShowsCentred(const testing_support::CallerScreen& screen, int row, const std::string& text,
                  long width = 79) {
  long glyphs = 0;
  for (char c : text) glyphs += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  const std::string r = screen.Row(row);
  const size_t lead = r.find_first_not_of(' ');
  if (lead == std::string::npos || r.substr(lead) != text) return false;
  const long off = 2 * static_cast<long>(lead) + glyphs - width;
  return off >= -1 && off <= 1;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(door.Ready()) << "no pty";
    drop = testing_support::Com1DoorSys();
    drop[18] = std::to_string(kMinutesAtEntry);
  }

  void WriteNode(const std::string& dropPathLine = "DOOR.SYS") {
    testing_support::WriteNode(node, drop, dropPathLine);
  }

  void StartDoor() {
    minuteBefore = MinuteOfDay();
    ASSERT_TRUE(door.Start(TRAKKA_BINARY, node.path(), "trakka.cfg", logs / "stderr"));
  }

  // Waits for the door's end; its status, with the minute it ended noted.
  int DoorEnds(double seconds = 10) {
    int status = door.WaitExit(seconds);
    minuteAfter = MinuteOfDay();
    return status;
  }

  std::string ErrorOutput() const { return logs.Read("stderr"); }

  // The welcome box, Enter, and no to the instructions: the main menu.
  void ToMainMenu() { ASSERT_TRUE(testing_support::ToMainMenu(door)) << ErrorOutput(); }

  // DOOR.SYS as the door left it: 52 CR LF lines, the lines it owns with
  // their new values (the last-call date with dashes, the minutes left after
  // the minutes the visit took), every other line byte for byte as the BBS
  // wrote it.
  void ExpectDropWrittenBack() {
    const std::string text = node.Read("DOOR.SYS");
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const std::vector<std::string> lines = SplitCrLf(text);
    ASSERT_EQ(lines.size(), 52u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 52) << "every line ends in CR LF";
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 52) << "every line ends in CR LF";
    const int took = (minuteAfter - minuteBefore + 1440) % 1440;
    for (size_t i = 0; i < 52; ++i) {
      const size_t line = i + 1;
      if (line == 17) {
        EXPECT_EQ(lines[i], "03-14-90") << "line 17";
      } else if (line == 19) {
        const int left = std::stoi(lines[i]);
        EXPECT_LE(left, kMinutesAtEntry) << "line 19";
        EXPECT_GE(left, kMinutesAtEntry - took) << "line 19";
        EXPECT_EQ(lines[i], std::to_string(left)) << "line 19 is a plain decimal";
      } else {
        EXPECT_EQ(lines[i], drop[i]) << "line " << line;
      }
    }
  }

  // Nothing but the BBS's two files: no score, no error log, nothing left
  // half-written.
  void ExpectNoScoreAndNoErrorLog() {
    EXPECT_EQ(FileNames(node.path()), (std::set<std::string>{"DOOR.SYS", "trakka.cfg"}));
    EXPECT_FALSE(node.Exists("JAMBIX.ERR")) << node.Read("JAMBIX.ERR");
  }

  TempDir node, logs;
  DoorProcess door;
  std::vector<std::string> drop;
  int minuteBefore = 0, minuteAfter = 0;
};

// ---- a whole visit ---------------------------------------------------------

// Welcome, instructions, a $10 bet, horse 3, one race, the result, the top
// ten, and Q: each screen as the caller's terminal shows it, then the files.
TEST_F(EndToEnd, AWholeVisitFromWelcomeToGoodbye) {
  WriteNode();
  StartDoor();
  auto& screen = door.screen;

  // Welcome box: style 3 frame, yellow on black, filled blue inside.
  ASSERT_TRUE(door.WaitForText("to Continue")) << ErrorOutput();
  EXPECT_EQ(door.Probes(), 1) << "the ANSI probe is sent once";
  EXPECT_EQ(screen.Text(6, 25, 30), "╓" + Repeat("─", 28) + "╖");
  for (int row = 7; row <= 9; ++row) {
    EXPECT_EQ(screen.Text(row, 25, 1), "║") << row;
    EXPECT_EQ(screen.Text(row, 54, 1), "║") << row;
    EXPECT_EQ(screen.Cell(row, 40).bg, PcColourIndex(1)) << "filled blue, row " << row;
  }
  EXPECT_EQ(screen.Text(10, 25, 30), "╙" + Repeat("─", 28) + "╜");
  EXPECT_EQ(screen.Cell(6, 25).fg, PcColourIndex(14));
  EXPECT_EQ(screen.Text(8, 27, 27), "Welcome to the Trakka Game!");
  EXPECT_EQ(screen.Cell(8, 27).fg, PcColourIndex(15));
  EXPECT_EQ(screen.Cell(8, 27).bg, PcColourIndex(1));
  EXPECT_TRUE(ShowsCentred(screen, 17, "Sysop: Sam Sysop")) << screen.Row(17);
  EXPECT_EQ(screen.Text(23, 28, 26), "Press <ENTER> to Continue ");
  door.Type("\r");

  // The instructions question (DOOR.SYS gives no first name), answered yes.
  ASSERT_TRUE(door.WaitForText("Would you like instructions"));
  EXPECT_EQ(screen.Row(12), "    Would you like instructions ?");
  EXPECT_FALSE(screen.Shows("Welcome to the Trakka Game!")) << "the screen was cleared";
  door.Type("y\r");
  ASSERT_TRUE(door.WaitForText("You either win/lose"));
  EXPECT_EQ(screen.Row(2), "     The main menu offers the option to place a bet - go to races - see");
  EXPECT_EQ(screen.Row(18), "     You either win/lose and are brought back to the Main Menu!");
  EXPECT_EQ(screen.Cell(2, 6).fg, PcColourIndex(14));
  ASSERT_TRUE(door.WaitForText("to Continue"));
  door.Type("\r");

  // The main menu: a double frame, yellow on blue, six items white on blue.
  ASSERT_TRUE(door.WaitForText("Please make a selection?"));
  EXPECT_EQ(screen.Text(6, 27, 1), "╔");
  EXPECT_EQ(screen.Text(6, 56, 1), "╗");
  EXPECT_EQ(screen.Text(15, 27, 30), "╚" + Repeat("═", 28) + "╝");
  EXPECT_NE(screen.Row(6).find("Main Menu"), std::string::npos) << screen.Row(6);
  const char* items[] = {"1. Place your bets!",  "2. Go to the Races!",  "3. See high scores!",
                         "4. View your score!",  "5. Get Instructions!", "Q. Go back to BBS!"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(screen.Text(8 + i, 32, static_cast<int>(std::string(items[i]).size())), items[i]);
    EXPECT_EQ(screen.Cell(8 + i, 32).fg, PcColourIndex(15));
    EXPECT_EQ(screen.Cell(8 + i, 32).bg, PcColourIndex(1));
  }
  EXPECT_EQ(screen.Text(17, 29, 24), "Please make a selection?");
  door.Type("1\r");

  // The bet screen, a $10 bet, its confirmation.
  ASSERT_TRUE(door.WaitForText("Enter Amount to bet"));
  EXPECT_EQ(screen.Text(7, 17, 50), Repeat("═", 50));
  EXPECT_EQ(screen.Text(9, 17, 50), Repeat("═", 50));
  EXPECT_EQ(screen.Text(8, 25, 33), "This is where you place your bet!");
  EXPECT_EQ(screen.Text(12, 32, 21), "Minimum bet is $2.00!");
  EXPECT_EQ(screen.Text(18, 18, 47), "Enter Amount to bet or (Q) for Menu (Enter=2)? ");
  door.Type("10\r");
  ASSERT_TRUE(door.WaitForText("to Continue or <E> to Exit"));
  EXPECT_TRUE(ShowsCentred(screen, 12, "Your bet is $ 10")) << screen.Row(12);
  EXPECT_EQ(screen.Text(16, 28, 27), "Use (E) to change your bet!");
  EXPECT_EQ(screen.Text(17, 28, 27), Repeat("═", 27));
  door.Type("\r");

  // The horse menu: style 4 frame, the five horses; horse 3 takes one key.
  ASSERT_TRUE(door.WaitForText("What Horse will win?"));
  EXPECT_EQ(screen.Text(8, 30, 1), "╒");
  EXPECT_EQ(screen.Text(8, 49, 1), "╕");
  EXPECT_EQ(screen.Text(16, 30, 20), "╘" + Repeat("═", 18) + "╛");
  EXPECT_EQ(screen.Text(12, 30, 1), "│");
  EXPECT_NE(screen.Row(8).find("Horse Menu"), std::string::npos) << screen.Row(8);
  const char* horses[] = {"1. Thunder  ", "2. Silver   ", "3. Trigger  ", "4. Flash    ", "5. Quickie  "};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(screen.Text(10 + i, 35, 12), horses[i]);
  EXPECT_EQ(screen.Text(18, 18, 47), "What Horse will win? (1 to 5) or (Q) for menu! ");
  door.Type("3");

  // The track, with the stake and the odds drawn on the bet screen.
  ASSERT_TRUE(door.WaitForText("Want to change your horse?"));
  EXPECT_EQ(screen.Text(2, 32, 20), "You Picked Horse # 3");
  EXPECT_TRUE(screen.Cell(2, 32).blink);
  const std::string oddsLine = screen.Text(3, 27, 32);
  ASSERT_EQ(oddsLine.substr(0, 21), "The Winning odds are ") << oddsLine;
  const int odds = oddsLine[21] - '0';
  ASSERT_TRUE(odds >= 1 && odds <= 5) << oddsLine;
  EXPECT_EQ(oddsLine.substr(22, 8), " to one!");
  EXPECT_EQ(screen.Text(5, 11, 1), "╒");
  EXPECT_EQ(screen.Text(17, 11, 61), "╘" + Repeat("═", 59) + "╛");
  EXPECT_NE(screen.Row(5).find("Race Track"), std::string::npos) << screen.Row(5);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(screen.Text(2 * k + 5, 2, 8), "Horse " + std::to_string(k) + "!");
    if (k < 5) {
      EXPECT_EQ(screen.Text(2 * k + 6, 15, 49), Repeat("─", 49)) << "separator " << k;
    }
  }
  for (int row = 6; row <= 16; ++row) EXPECT_EQ(screen.Text(row, 64, 1), "│") << "finish line, row " << row;
  EXPECT_EQ(screen.Cell(6, 64).fg, PcColourIndex(12));
  EXPECT_EQ(screen.Text(18, 31, 20), "You bet $ 10 Dollars");
  door.Type("\r");
  ASSERT_TRUE(door.WaitForText("to Continue"));
  door.Type("\r");

  // The race: it ends with one blinking marker beside the winner's horse.
  auto marked = [&] {
    for (int k = 1; k <= 5; ++k)
      if (screen.Text(2 * k + 5, 67, 3) == "*" + std::to_string(k) + "*") return k;
    return 0;
  };
  // A race lasts about five seconds, some up to eight.
  ASSERT_TRUE(door.WaitUntil([&] { return marked() != 0 && screen.Shows("to Continue"); }, 15));
  const int winner = marked();
  for (int k = 1; k <= 5; ++k) {
    const int row = 2 * k + 5;
    std::vector<int> at;
    for (int col = 12; col <= 70; ++col)
      if (screen.Text(row, col, 1) == "§") at.push_back(col);
    if (k == winner) {
      EXPECT_TRUE(screen.Cell(row, 67).blink);
      EXPECT_EQ(at, std::vector<int>{66}) << "the winner stands over the finish line";
    } else {
      EXPECT_EQ(screen.Text(row, 67, 3), "   ") << "one marker only, lane " << k;
      // A lane is drawn once a horse of its number or lower has moved; each
      // redraw rubs out the last picture.
      ASSERT_LE(at.size(), 1u) << "lane " << k << ": " << screen.Row(row);
      if (!at.empty()) {
        EXPECT_EQ(at[0] % 2, 0) << "lane " << k;
        EXPECT_LE(at[0], 64) << "lane " << k;
      }
    }
  }
  door.Type("\r");

  // The result: the bet settled at the odds shown.
  const bool won = winner == 3;
  const int balance = won ? 100 + 10 * odds : 90;
  ASSERT_TRUE(door.WaitForText(won ? "Winner Circle" : "Loser Box")) << "winner " << winner;
  ASSERT_TRUE(door.WaitForText("to Continue"));
  if (won) {
    EXPECT_TRUE(ShowsCentred(screen, 6, "You won $ " + std::to_string(10 * odds) + " Dollars"))
        << screen.Row(6);
    EXPECT_EQ(screen.Text(12, 23, 34), "CONGRATULATIONS - YOU'RE A WINNER!");
    EXPECT_EQ(screen.Cell(12, 23).bg, PcColourIndex(4));
  } else {
    EXPECT_EQ(screen.Text(12, 24, 34), "SORRY - You Lost Your $ 10 Dollars");
  }
  EXPECT_EQ(screen.Text(9, 15, 1), "╔");
  EXPECT_EQ(screen.Text(15, 65, 1), "╝");
  const std::string balanceText = "Your balance is $ " + std::to_string(balance);
  EXPECT_TRUE(ShowsCentred(screen, 17, balanceText)) << screen.Row(17);
  door.Type("\r");

  // Back at the menu; Q, and yes to the top-ten list, which holds the caller.
  ASSERT_TRUE(door.WaitForText("Please make a selection?"));
  door.Type("q\r");
  ASSERT_TRUE(door.WaitForText("Would you like to see the Top Ten List? [Y/n] >"));
  door.Type("y");
  ASSERT_TRUE(door.WaitForText("JANE DOE"));
  EXPECT_TRUE(screen.Shows("Trakka Top Ten Scores"));
  ASSERT_TRUE(door.WaitForText("to Continue"));
  door.Type("\r");

  // The credits and the goodbye, then the door ends by itself.
  EXPECT_EQ(DoorEnds(), 0) << ErrorOutput();
  EXPECT_TRUE(screen.Shows("Thank you for playing the races!"));
  // The goodbye, centred on 80 columns, follows credits that stopped at
  // column 80.
  EXPECT_TRUE(ShowsCentred(screen, 15, "Thank you for using Trakka", 80)) << screen.Row(15);
  EXPECT_TRUE(ShowsCentred(screen, 17, "Please wait while Harbour Lights reloads.", 80)) << screen.Row(17);
  EXPECT_EQ(ErrorOutput(), "");

  ExpectDropWrittenBack();
  ASSERT_TRUE(node.Exists("Trakka.BUL"));
  const std::vector<std::string> store = SplitCrLf(node.Read("Trakka.BUL"));
  ASSERT_EQ(store.size(), 11u) << node.Read("Trakka.BUL");
  EXPECT_EQ(store[0], "Trakka.BLT");
  EXPECT_EQ(store[1], " " + std::to_string(balance) + " ,JANE DOE");
  EXPECT_EQ(store[2], " 0 ,NO NAME");
  for (const char* bulletin : {"Trakka.BLT", "TrakkaG.BLT"}) {
    ASSERT_TRUE(node.Exists(bulletin));
    EXPECT_NE(node.Read(bulletin).find("JANE DOE"), std::string::npos) << bulletin;
  }
  EXPECT_FALSE(node.Exists("JAMBIX.ERR")) << node.Read("JAMBIX.ERR");
  // Nothing else, nothing half-written; the store's lock file stays by design.
  EXPECT_EQ(FileNames(node.path()), (std::set<std::string>{"DOOR.SYS", "trakka.cfg", "Trakka.BUL",
                                                           "Trakka.BUL.LCK", "Trakka.BLT", "TrakkaG.BLT"}));
}

// ---- the visit cut short ---------------------------------------------------

// The caller hangs up while the door is sending the race: the door keeps its
// sends from blocking for ever, ends within seconds without a crash, gives the
// BBS its drop file whole, and records no score.
TEST_F(EndToEnd, HangingUpMidRaceEndsTheVisitWithoutAScore) {
  WriteNode();
  StartDoor();
  ToMainMenu();
  ASSERT_TRUE(testing_support::ToRaceStart(door, '3')) << ErrorOutput();

  // With the pty full, the race's sends block once the caller has read a
  // little: far less than a race, so the door is in mid-race at the hang-up.
  ASSERT_GT(door.FillOutput(), 1000u);
  door.Type("\r");
  EXPECT_EQ(door.ReadBytes(1024), 1024u);
  door.HangUp();

  EXPECT_EQ(DoorEnds(5), 0) << "the door ends by itself, within seconds; " << ErrorOutput();
  EXPECT_EQ(ErrorOutput(), "");
  ExpectDropWrittenBack();
  ExpectNoScoreAndNoErrorLog();
}

// The host's SIGTERM while a send is held back (a caller that stopped
// reading): the send gives up at once and the visit ends as a lost carrier,
// drop file written back, long before the send's own bound, so a host that
// follows SIGTERM with SIGKILL a few seconds later still gets its drop file.
TEST_F(EndToEnd, TerminationDuringABlockedSendEndsTheVisitAtOnce) {
  WriteNode();
  StartDoor();
  ToMainMenu();
  ASSERT_TRUE(testing_support::ToRaceStart(door, '3')) << ErrorOutput();
  ASSERT_GT(door.FillOutput(), 1000u);
  door.Type("\r");  // the race: its sends block on the full pty
  poll(nullptr, 0, 300);

  ASSERT_FALSE(door.Ended()) << "the race is held back by the full pty";
  ASSERT_EQ(kill(door.Pid(), SIGTERM), 0);
  // Nobody reads meanwhile: the door must end on its own.
  const bool ended = door.EndsUnread(1.5);
  EXPECT_TRUE(ended) << "ended within 1.5 s, not after the send's bound";
  EXPECT_EQ(DoorEnds(10), 0) << ErrorOutput();
  ExpectDropWrittenBack();
  ExpectNoScoreAndNoErrorLog();
}

// Another node holds the score store's lock (stuck, or slow) when the caller
// leaves: the door waits for it, yet the host's SIGTERM still ends the visit
// at once as a lost carrier, drop file written back, no store written.
TEST_F(EndToEnd, TerminationWhileAnotherNodeHoldsTheStoresLock) {
  WriteNode();
  node.Write("Trakka.BUL.LCK", "");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = open((node / "Trakka.BUL.LCK").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
    (void)!write(ready[1], "L", 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  close(ready[1]);

  StartDoor();
  ToMainMenu();
  door.Type("q\r");  // the score goes to the store first: the lock is held
  const bool offered = door.WaitForText("Would you like to see the Top Ten List?", 0.5);
  const bool waited = !offered && !door.Ended();
  ASSERT_EQ(kill(door.Pid(), SIGTERM), 0);
  const bool ended = door.EndsUnread(1.5);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(waited) << "the door waited for the lock";
  EXPECT_TRUE(ended) << "ended within 1.5 s of SIGTERM";
  EXPECT_EQ(DoorEnds(10), 0) << ErrorOutput();
  ExpectDropWrittenBack();
  EXPECT_EQ(FileNames(node.path()), (std::set<std::string>{"DOOR.SYS", "trakka.cfg", "Trakka.BUL.LCK"}));
  EXPECT_FALSE(node.Exists("JAMBIX.ERR")) << node.Read("JAMBIX.ERR");
}

// SIGTERM while the menu waits: the visit ends as a lost carrier does (no
// goodbye), the drop file holds the caller's remaining time, and the line's
// settings are given back exactly as the door found them.
TEST_F(EndToEnd, TerminationAtAPromptGivesTheLineBackAsFound) {
  termios cooked{};
  ASSERT_EQ(tcgetattr(door.SlaveFd(), &cooked), 0);
  cooked.c_iflag = ICRNL | IXON | IMAXBEL;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_lflag = ECHO | ICANON | ISIG | IEXTEN | ECHOE | ECHOK;
  cooked.c_cflag = (cooked.c_cflag & ~(CSIZE | PARENB)) | CS7 | PARENB | CREAD;
  cooked.c_cc[VERASE] = 0x08;
  cooked.c_cc[VMIN] = 3;
  cooked.c_cc[VTIME] = 7;
  cfsetispeed(&cooked, B9600);
  cfsetospeed(&cooked, B9600);
  ASSERT_EQ(tcsetattr(door.SlaveFd(), TCSANOW, &cooked), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(door.SlaveFd(), &before), 0);

  WriteNode();
  StartDoor();
  ToMainMenu();
  termios during{};
  ASSERT_EQ(tcgetattr(door.SlaveFd(), &during), 0);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u) << "the door works the line raw";

  const size_t sentBefore = door.Received().size();
  ASSERT_EQ(kill(door.Pid(), SIGTERM), 0);
  EXPECT_EQ(DoorEnds(5), 0) << ErrorOutput();
  EXPECT_EQ(door.Received().find("reloads", sentBefore), std::string::npos) << "no goodbye";
  EXPECT_EQ(ErrorOutput(), "");

  termios after{};
  ASSERT_EQ(tcgetattr(door.SlaveFd(), &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  for (size_t i = 0; i < NCCS; ++i) EXPECT_EQ(after.c_cc[i], before.c_cc[i]) << "c_cc[" << i << "]";

  ExpectDropWrittenBack();
  ExpectNoScoreAndNoErrorLog();
}

// ---- the caller on the door's standard input and output --------------------

// As a BBS host runs a native door: the caller's pty is the door's stdin,
// stdout and controlling terminal. The door plays on it, draws no local
// screen there (the terminal is the caller's), and gives it back as found.
TEST_F(EndToEnd, ACallerOnStandardInputAndOutput) {
  termios cooked{};
  ASSERT_EQ(tcgetattr(door.SlaveFd(), &cooked), 0);
  cooked.c_iflag = ICRNL | IXON;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
  ASSERT_EQ(tcsetattr(door.SlaveFd(), TCSANOW, &cooked), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(door.SlaveFd(), &before), 0);

  door.onStdio = true;
  WriteNode();
  StartDoor();
  ToMainMenu();
  ASSERT_TRUE(testing_support::QuitWithoutTopTen(door)) << ErrorOutput();
  EXPECT_EQ(DoorEnds(), 0) << ErrorOutput();
  EXPECT_TRUE(door.screen.Shows("reloads.")) << "the goodbye";
  EXPECT_EQ(door.Received().find("HOME=Help"), std::string::npos)
      << "the sysop's status lines never reach the caller's terminal";
  EXPECT_EQ(ErrorOutput(), "");

  termios after{};
  ASSERT_EQ(tcgetattr(door.SlaveFd(), &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  ExpectDropWrittenBack();
  EXPECT_NE(node.Read("Trakka.BUL").find(" 100 ,JANE DOE"), std::string::npos) << node.Read("Trakka.BUL");
}

// A Linux host's visit: the door on the caller's pty as its standard input
// and output, a DOOR.SYS with 32768 on line 46 (a count the door only
// carries back), and a caller whose terminal sends DEL for Backspace. The
// count comes back intact; DEL rubs out, also after the echo was held at
// column 80, so the answer lands right after the prompt.
TEST_F(EndToEnd, AHostsWideCountAndTodaysBackspace) {
  drop[45] = "32768";
  door.onStdio = true;
  WriteNode();
  StartDoor();
  ToMainMenu();
  auto& screen = door.screen;

  const std::string prompt = std::string(28, ' ') + "Please make a selection? ";
  door.Type(Repeat("a", 30) + Repeat("\x7f", 30) + "4");
  EXPECT_TRUE(door.WaitUntil([&] { return screen.Row(17) == prompt + "4"; })) << screen.Row(17);
  EXPECT_EQ(screen.CursorCol(), 55) << "right after the 4";
  door.Type("\r");
  ASSERT_TRUE(door.WaitForText("Your current score")) << "the answer was \"4\"";
  door.Type("\r");
  ASSERT_TRUE(door.WaitForText("Please make a selection?"));

  door.Type("1\r");
  ASSERT_TRUE(door.WaitForText("Enter Amount to bet"));
  door.Type("5\x7f" "10\r");
  EXPECT_TRUE(door.WaitForText("Your bet is $ 10")) << screen.Row(12);
  door.Type("e");
  ASSERT_TRUE(door.WaitForText("Enter Amount to bet"));
  door.Type("q\r");
  ASSERT_TRUE(door.WaitForText("Please make a selection?"));
  ASSERT_TRUE(testing_support::QuitWithoutTopTen(door)) << ErrorOutput();
  EXPECT_EQ(DoorEnds(), 0) << ErrorOutput();
  EXPECT_FALSE(node.Exists("JAMBIX.ERR")) << node.Read("JAMBIX.ERR");
  ExpectDropWrittenBack();
}

// The host hangs up the caller's pty while the menu waits: the door, whose
// terminal it is, gets SIGHUP and ends the visit as a lost carrier does.
TEST_F(EndToEnd, TheHostHangingUpTheStandardLineEndsTheVisit) {
  door.onStdio = true;
  WriteNode();
  StartDoor();
  ToMainMenu();
  door.HangUp();
  EXPECT_EQ(DoorEnds(5), 0) << ErrorOutput();
  EXPECT_EQ(ErrorOutput(), "");
  ExpectDropWrittenBack();
  ExpectNoScoreAndNoErrorLog();
}

// ---- start-up --------------------------------------------------------------

// No answer to the probe and no graphics in the drop file: the caller is
// told and sent back with the goodbye, and never sees the welcome.
TEST_F(EndToEnd, ACallerWithoutAnsiIsSentBack) {
  drop[19] = "NG";
  WriteNode();
  door.answerCursorQuery = false;
  StartDoor();

  EXPECT_EQ(DoorEnds(), 0) << ErrorOutput();
  EXPECT_EQ(door.Probes(), 1);
  // Plain text only: after the probe, not one sequence; the message stands
  // centred on the line the form feed left the cursor on.
  std::string sent = door.Received();
  sent.erase(sent.find("\x1b[6n"), 4);
  EXPECT_EQ(sent.find('\x1b'), std::string::npos) << sent;
  EXPECT_TRUE(ShowsCentred(door.screen, 1, "Must have ansi.sys loaded!")) << door.screen.Row(1);
  EXPECT_NE(door.Received().find("Thank you for using "), std::string::npos);
  EXPECT_NE(door.Received().find("Please wait while "), std::string::npos);
  EXPECT_EQ(door.Received().find("Welcome"), std::string::npos);
  EXPECT_GE(door.RunSeconds(), 1.9) << "the probe waits its two seconds";
  EXPECT_EQ(ErrorOutput(), "");
  ExpectDropWrittenBack();
  ExpectNoScoreAndNoErrorLog();
}

struct AnsiSign {
  const char* name;
  const char* graphics;  // DOOR.SYS line 20
  bool answers;          // the terminal answers ESC[6n
};

class EndToEndAnsi : public EndToEnd, public ::testing::WithParamInterface<AnsiSign> {};

// Either sign of ANSI is enough: the drop file's graphics flag or the
// terminal's answer to the probe.
TEST_P(EndToEndAnsi, EitherSignLetsTheCallerIn) {
  drop[19] = GetParam().graphics;
  WriteNode();
  door.answerCursorQuery = GetParam().answers;
  StartDoor();
  EXPECT_TRUE(door.WaitForText("Welcome to the Trakka Game!")) << ErrorOutput();
  EXPECT_EQ(door.Received().find("Must have ansi.sys"), std::string::npos);
  door.HangUp();
  EXPECT_EQ(DoorEnds(5), 0);
}

INSTANTIATE_TEST_SUITE_P(Signs, EndToEndAnsi,
                         ::testing::Values(AnsiSign{"TerminalAnswers", "NG", true},
                                           AnsiSign{"DropFileSaysGraphics", "GR", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A drop-file path with no known ending: the sysop's message alone. The line
// is never opened (nothing sent, its settings untouched), no file is
// written, and the program ends after its two-second pause.
TEST_F(EndToEnd, AConfigurationErrorEndsWithoutTouchingTheLineOrFiles) {
  WriteNode("C:\\BBS\\CALLINFO.BB");
  const std::set<std::string> before = FileNames(node.path());
  termios lineBefore{};
  ASSERT_EQ(tcgetattr(door.SlaveFd(), &lineBefore), 0);
  StartDoor();

  EXPECT_EQ(DoorEnds(6), 0) << ErrorOutput();
  EXPECT_GE(door.RunSeconds(), 1.9);
  EXPECT_LE(door.RunSeconds(), 3.5);
  EXPECT_EQ(door.Received(), "");
  EXPECT_EQ(FileNames(node.path()), before);
  EXPECT_EQ(node.Read("DOOR.SYS"), CrLfText(drop));
  termios lineAfter{};
  ASSERT_EQ(tcgetattr(door.SlaveFd(), &lineAfter), 0);
  EXPECT_EQ(lineAfter.c_lflag, lineBefore.c_lflag);
  EXPECT_EQ(lineAfter.c_iflag, lineBefore.c_iflag);
}

}  // namespace
