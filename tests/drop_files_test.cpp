// The drop-file readers, and what DoorExit gives back to the BBS afterwards:
// every line or byte the door does not own comes back unchanged, the owned
// ones take their new values; plus the failures a BBS's files can cause.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dirent.h>

#include <filesystem>

#include "door/program_end.h"
#include "door/text_case.h"
#include "platform/run_time_error.h"
#include "tests/support/case_name.h"
#include "tests/support/drop_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_door.h"

using namespace testing_support;

namespace {

// A door just before its reader runs: nothing opened, local display off.
struct ReaderDoor {
  TempDir dir{true};  // the current directory, where JAMBIX.ERR goes
  TestDoor t;
  // Only the path of the drop file is set here; the file itself is not created. A test writes it
  // first, and one that leaves it out gets the missing-file behaviour.
  explicit ReaderDoor(const std::string& dropName) {
    door::BuildFixedStrings(t.s());
    t.s().ProgramTitle = "Trakka";
    t.s().BbsName = "The Hub";
    t.s().DropFilePath = dir / dropName;
  }
  door::DoorState& s() { return t.s(); }
  // Runs the body under the trap; true when it ended the program.
  bool Trapped(const std::function<void()>& body) {
    // RunTrapped stands between the body and EndsProgram, so a run-time error raised inside is
    // logged to JAMBIX.ERR and the drop file is given back, as in a real visit. Tests that need
    // the bare error number use RunTimeErrorOf instead, which runs without the trap.
    return EndsProgram([&] { t.door.RunTrapped(body); });
  }
};

// Returns the number of the run-time error f raised, or 0 when f came back normally. Any other
// exception passes through, so an unexpected program end is not mistaken for a clean read.
int RunTimeErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::RunTimeError& e) {
    return e.number;
  }
  return 0;
}

// Splits on CR LF and drops the ends. "a\r\nb\r\n" gives {a, b} and leaves start at 6, the text's
// size; "a\r\nb" leaves start at 3 of 4, so the check below fails and the unfinished "b" is not
// returned. An empty text gives no lines and passes.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
  return lines;
}

// ---------------------------------------------------------------- DOOR.SYS

TEST(DoorSys, RemoteCallerReadAndWrittenBack) {
  ReaderDoor r("DOOR.SYS");
  // Two copies are kept: the padded one goes to disk, the plain one is the base for what must come
  // back. The write-back is therefore expected to hold the trimmed values, not the blanks around
  // them.
  std::vector<std::string> lines = DoorSysLines();
  std::vector<std::string> padded = lines;
  padded[9] = "  JANE DOE  ";  // lines are trimmed as they are read
  padded[14] = " 50";
  r.dir.Write("DOOR.SYS", CrLfText(padded));
  r.t.door.ReadDoorSys();
  door::DoorState& s = r.s();

  EXPECT_EQ(s.DropDoorSys, 1);
  EXPECT_EQ(s.DropPcboard + s.DropCallInfo, 0);
  const struct {
    const char* field;
    std::string got, want;
  } fields[] = {
      {"ComPortText", s.ComPortText, "COM2:"},       {"ComPort", std::to_string(s.ComPort), "2"},
      {"ConnectSpeed", s.ConnectSpeed, "2400"},      {"BaudText", s.BaudText, "2400"},
      {"NodeNumber", std::to_string(s.NodeNumber), "3"},
      {"LocalDisplay", std::to_string(s.LocalDisplay), "-1"},
      {"PrinterOn", std::to_string(s.PrinterOn), "0"},
      {"CallerName", s.CallerName, "JANE DOE"},      {"SecurityLevel", std::to_string(s.SecurityLevel), "50"},
      {"LastCallDate", s.LastCallDate, "03-14-90"},  {"MinutesAtEntry", std::to_string(s.MinutesAtEntry), "60"},
      {"AnsiMode", std::to_string(s.AnsiMode), "-1"}, {"GraphicsText", s.GraphicsText, "Y"},
      {"UserRecord", std::to_string(s.UserRecord), "17"},
      {"DailyK", std::to_string(s.DailyK), "150.500000"},
      {"ErrorCorrected", std::to_string(s.ErrorCorrected), "1"},
      {"RecordLocking", std::to_string(s.RecordLocking), "0"},
      {"LogonTime", s.LogonTime, "14:32"},           {"LogonMinutes", std::to_string(s.LogonMinutes), "872"},
      {"UserComment", s.UserComment, "A COMMENT, WITH \"QUOTES\""},
      {"MessagesLeft", std::to_string(s.MessagesLeft), "9"},
  };
  // Numbers are turned to text in the table so that fields of different types share one loop, and
  // the field's name appears in a failure. LogonMinutes is derived from LogonTime: 14:32 is 14 *
  // 60 + 32 = 872.
  for (const auto& f : fields) EXPECT_EQ(f.got, f.want) << f.field;
  EXPECT_EQ(s.LocalMode, 0);

  // The sysop changed switches and the time account moved on.
  s.PrinterOn = -1;
  s.LocalDisplay = 0;
  s.SecurityLevel = 55;
  s.MinutesLeft = 45;
  // ASSERT rather than EXPECT: the file is worth comparing only once DoorExit has run to the
  // program's end.
  ASSERT_TRUE(EndsProgram([&] { r.t.door.DoorExit("N"); }));

  // Starts from the lines as the BBS wrote them and changes only those the door owns, so the
  // comparison also catches a change to any other line.
  std::vector<std::string> want = lines;
  want[5] = "N";          // LocalDisplay
  want[6] = "Y";          // PrinterOn
  want[14] = "55";        // SecurityLevel
  want[16] = "03-14-90";  // LastCallDate in its month-day-year form
  want[18] = "45";        // MinutesLeft
  EXPECT_EQ(SplitCrLf(r.dir.Read("DOOR.SYS")), want);
  EXPECT_FALSE(r.dir.Exists("JAMBIX.ERR"));
}

TEST(DoorSys, PortRule) {
  const struct {
    const char* line1;
    int comPort;
    const char* connectSpeed;
  } cases[] = {{"COM1:", 1, "2400"}, {"COM4:", 4, "2400"}, {"COM0:", 0, "LOCAL"},
               {"com1:", 0, "LOCAL"}, {"COM1", 0, "LOCAL"}, {"COM5:", 0, "LOCAL"},
               {"  COM3:  ", 3, "2400"}};  // trimmed before the rule
  for (const auto& c : cases) {
    ReaderDoor r("DOOR.SYS");
    std::vector<std::string> lines = DoorSysLines();
    lines[0] = c.line1;
    r.dir.Write("DOOR.SYS", CrLfText(lines));
    r.t.door.ReadDoorSys();
    EXPECT_EQ(r.s().ComPort, c.comPort) << c.line1;
    EXPECT_EQ(r.s().ConnectSpeed, c.connectSpeed) << c.line1;
    EXPECT_EQ(r.s().BaudText, "2400") << "line 2 is kept for the write-back";
  }
}

TEST(DoorSys, LocalCallerWritesItsOwnLinesBack) {
  ReaderDoor r("DOOR.SYS");
  r.dir.Write("DOOR.SYS", CrLfText(DoorSysLines(true)));
  r.t.door.ReadDoorSys();
  EXPECT_EQ(r.s().ConnectSpeed, "LOCAL");
  EXPECT_EQ(r.s().LocalMode, 1);
  r.s().MinutesLeft = 60;
  ASSERT_TRUE(EndsProgram([&] { r.t.door.DoorExit("Y"); }));
  std::vector<std::string> want = DoorSysLines(true);
  want[16] = "03-14-90";
  EXPECT_EQ(SplitCrLf(r.dir.Read("DOOR.SYS")), want);
  EXPECT_EQ(r.t.line.closes, 0) << "a local caller's port is never touched";
}

TEST(DoorSys, Conversions) {
  // Each row replaces one line of a good DOOR.SYS and looks at the field it feeds. Dates are cut
  // by position: characters 1-2, 4-5 and the last two, joined with dashes. So "3/4/1990" gives
  // "3/", "/1" and "90", and an empty line gives just the two dashes. Whole numbers round halves
  // to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Text that is no number reads as 0, and
  // the lower-case "y" and "gr" do not count as set.
  const struct {
    int line;  // 1-based
    const char* text;
    std::function<std::string(const door::DoorState&)> field;
    const char* want;
  } cases[] = {
      {17, "3/4/1990", [](auto& s) { return s.LastCallDate; }, "3/-/1-90"},
      {17, "031490", [](auto& s) { return s.LastCallDate; }, "03-49-90"},
      {17, "", [](auto& s) { return s.LastCallDate; }, "--"},
      {44, "9:05", [](auto& s) { return std::to_string(s.LogonMinutes); }, "545"},
      {44, "00:00", [](auto& s) { return std::to_string(s.LogonMinutes); }, "0"},
      {19, "2.5", [](auto& s) { return std::to_string(s.MinutesAtEntry); }, "2"},
      {19, "3.5", [](auto& s) { return std::to_string(s.MinutesAtEntry); }, "4"},
      {19, "-32768", [](auto& s) { return std::to_string(s.MinutesAtEntry); }, "-32768"},
      {19, "abc", [](auto& s) { return std::to_string(s.MinutesAtEntry); }, "0"},
      {20, "gr", [](auto& s) { return std::to_string(s.AnsiMode) + s.GraphicsText; }, "0N"},
      {20, "NG", [](auto& s) { return std::to_string(s.AnsiMode) + s.GraphicsText; }, "0N"},
      {6, "y", [](auto& s) { return std::to_string(s.LocalDisplay); }, "0"},
      {30, "1e3", [](auto& s) { return std::to_string(s.DailyK); }, "1000.000000"},
      {31, "0.25", [](auto& s) { return std::to_string(s.MaxDailyK); }, "0.250000"},
  };
  for (const auto& c : cases) {
    ReaderDoor r("DOOR.SYS");
    std::vector<std::string> lines = DoorSysLines();
    // The table counts lines from 1, as the drop file's layout is numbered, and the vector from 0.
    lines[static_cast<size_t>(c.line - 1)] = c.text;
    r.dir.Write("DOOR.SYS", CrLfText(lines));
    r.t.door.ReadDoorSys();
    EXPECT_EQ(c.field(r.s()), c.want) << "line " << c.line << " \"" << c.text << "\"";
  }
}

TEST(DoorSys, NumberTooLargeForItsFieldIsOverflow) {
  // The limits are those of a signed 16-bit number, -32768 to 32767. "32767.5" is refused because
  // it is rounded before the range check and becomes 32768, and "1e9" because exponents are
  // understood. The lowest legal value, -32768, is covered by the conversion table above.
  for (const char* text : {"32768", "32767.5", "-32769", "1e9"}) {
    ReaderDoor r("DOOR.SYS");
    std::vector<std::string> lines = DoorSysLines();
    lines[15] = text;  // TimesOn
    r.dir.Write("DOOR.SYS", CrLfText(lines));
    EXPECT_EQ(RunTimeErrorOf([&] { r.t.door.ReadDoorSys(); }), platform::err::kOverflow) << text;
  }
}

// ------------------------------------------------ Numbers past 16 bits

// Every number line of the text drop files: a count the door only carries
// back keeps any whole number the BBS writes, written back in its line's
// form; one the door computes with or shows is Overflow past 16 bits, and
// its line is written back as the BBS wrote it.
struct WideCase {
  const char* name;
  const char* drop;  // the drop file's name
  size_t line;       // 1-based
  // True when the door merely carries the number back, so a wide value must be read without error.
  // False when it is held in 16 bits and the reader must raise Overflow.
  bool carried;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as WideCase. Without it a failure would show the struct's raw bytes.
void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

class WideNumbers : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideNumbers, CarriedWholeOrOverflow) {
  const WideCase& c = GetParam();
  const std::string kind = c.drop;
  // One step above the 16-bit range, one step below it, and a value that is too wide for 32 bits
  // as well, so a carried field cannot pass by being merely a 32-bit integer.
  for (const std::string value : {"32768", "-32769", "123456789012345"}) {
    ReaderDoor r(kind);
    std::vector<std::string> lines = kind == "DOOR.SYS"       ? DoorSysLines()
                                     : kind == "CALLINFO.BBS" ? CallInfoLines("0")
                                                              : Door32Lines(2, 5);
    lines[c.line - 1] = value;
    r.dir.Write(kind, CrLfText(lines));
    // The error is caught without the trap, so the door stays in the state the reader left it in.
    // The same door can then run DoorExit further down and show what it gives back after a
    // refusal.
    const int error = RunTimeErrorOf([&] {
      if (kind == "DOOR.SYS") r.t.door.ReadDoorSys();
      else if (kind == "CALLINFO.BBS") r.t.door.ReadCallInfo();
      else r.t.door.ReadDoor32Sys();
    });
    EXPECT_EQ(error, c.carried ? 0 : platform::err::kOverflow) << value;
    if (kind == "CALLINFO.BBS") {
      // Holds for the refused rows too, so the node number must not depend on every number line
      // having converted.
      EXPECT_EQ(r.s().NodeNumber, 1) << "a whole CALLINFO.BBS is node 1, whatever its numbers did: " << value;
    }
    if (kind == "DOOR32.SYS") {  // never written back
      if (c.carried) {
        EXPECT_EQ(std::to_string(r.s().UserRecord), value);
      }
      // Everything below is about the write-back, which this kind does not have.
      continue;
    }
    // Carried, or refused: either way the BBS gets its value back, never a 0
    // in its place.
    ASSERT_TRUE(EndsProgram([&] { r.t.door.DoorExit("N"); }));
    const std::vector<std::string> back = SplitCrLf(r.dir.Read(kind));
    // ASSERT guards the indexing below: a file that came back shorter would otherwise be read past
    // its end.
    ASSERT_EQ(back.size(), lines.size()) << value;
    // CALLINFO.BBS line 13 is a signed decimal: a blank before a value that is not negative.
    const bool signedForm = c.carried && kind == "CALLINFO.BBS" && c.line == 13 && value[0] != '-';
    EXPECT_EQ(back[c.line - 1], (signedForm ? " " : "") + value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WideNumbers,
    ::testing::Values(WideCase{"DoorSys3DataBits", "DOOR.SYS", 3, true},
                      WideCase{"DoorSys4Node", "DOOR.SYS", 4, false},
                      WideCase{"DoorSys15Security", "DOOR.SYS", 15, false},
                      WideCase{"DoorSys16TimesOn", "DOOR.SYS", 16, false},
                      WideCase{"DoorSys19Minutes", "DOOR.SYS", 19, false},
                      WideCase{"DoorSys21PageLength", "DOOR.SYS", 21, true},
                      WideCase{"DoorSys24Conference", "DOOR.SYS", 24, true},
                      WideCase{"DoorSys26UserRecord", "DOOR.SYS", 26, true},
                      WideCase{"DoorSys28Uploads", "DOOR.SYS", 28, false},
                      WideCase{"DoorSys29Downloads", "DOOR.SYS", 29, false},
                      WideCase{"DoorSys41DefaultColour", "DOOR.SYS", 41, true},
                      WideCase{"DoorSys42TimeCredits", "DOOR.SYS", 42, true},
                      WideCase{"DoorSys46MaxDailyFiles", "DOOR.SYS", 46, true},
                      WideCase{"DoorSys47FilesToday", "DOOR.SYS", 47, true},
                      WideCase{"DoorSys51DoorsOpened", "DOOR.SYS", 51, true},
                      WideCase{"DoorSys52MessagesLeft", "DOOR.SYS", 52, true},
                      WideCase{"CallInfo4Security", "CALLINFO.BBS", 4, false},
                      WideCase{"CallInfo5Minutes", "CALLINFO.BBS", 5, false},
                      WideCase{"CallInfo8UserRecord", "CALLINFO.BBS", 8, true},
                      WideCase{"CallInfo9MinutesUsed", "CALLINFO.BBS", 9, false},
                      WideCase{"CallInfo13FilesToday", "CALLINFO.BBS", 13, true},
                      WideCase{"CallInfo22TimesOn", "CALLINFO.BBS", 22, false},
                      WideCase{"CallInfo23PageLength", "CALLINFO.BBS", 23, true},
                      WideCase{"CallInfo25Uploads", "CALLINFO.BBS", 25, false},
                      WideCase{"CallInfo26Downloads", "CALLINFO.BBS", 26, false},
                      WideCase{"Door32UserRecord", "DOOR32.SYS", 5, true},
                      WideCase{"Door32Security", "DOOR32.SYS", 8, false},
                      WideCase{"Door32Minutes", "DOOR32.SYS", 9, false},
                      WideCase{"Door32Emulation", "DOOR32.SYS", 10, false},
                      WideCase{"Door32Node", "DOOR32.SYS", 11, false}),
    testing_support::ByName());

TEST(DoorSys, LfOnlyEndsAndAFinalLineWithoutEnd) {
  ReaderDoor r("DOOR.SYS");
  std::string text;
  for (const std::string& l : DoorSysLines()) text += l + "\n";
  text.pop_back();
  r.dir.Write("DOOR.SYS", text);
  r.t.door.ReadDoorSys();
  EXPECT_EQ(r.s().MessagesLeft, 9);
}

// ------------------------------------------------------------ CALLINFO.BBS

TEST(CallInfo, SpeedCodesBothWays) {
  // Codes 0 to 3 are translated to a speed. A text that matches none of them is kept as it is: "5"
  // stays "5", and " 0" stays " 0" because the code is compared without trimming. The exit has to
  // undo this exactly, so the unmatched texts must also survive the round trip.
  const struct {
    const char* code;
    const char* speed;
  } cases[] = {{"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"5", "5"}, {" 0", " 0"}};
  for (const auto& c : cases) {
    ReaderDoor r("CALLINFO.BBS");
    std::vector<std::string> lines = CallInfoLines(c.code);
    r.dir.Write("CALLINFO.BBS", CrLfText(lines));
    r.t.door.ReadCallInfo();
    EXPECT_EQ(r.s().ConnectSpeed, c.speed) << c.code;
    // The whole file is compared with the one read, so the minutes and the clock are set to values
    // that agree with the fixture. The 59 seconds must leave no trace in a time given in hours and
    // minutes.
    r.s().MinutesLeft = 45;
    r.s().MinutesUsed = 15;
    r.t.clock.Set(14, 0, 59);
    ASSERT_TRUE(EndsProgram([&] { r.t.door.DoorExit("N"); }));
    // A remote caller's file comes back as the BBS wrote it, code included.
    EXPECT_EQ(SplitCrLf(r.dir.Read("CALLINFO.BBS")), lines) << c.code;
  }
}

TEST(CallInfo, FieldsAsRead) {
  ReaderDoor r("CALLINFO.BBS");
  r.dir.Write("CALLINFO.BBS", CrLfText(CallInfoLines("3")));
  r.t.door.ReadCallInfo();
  door::DoorState& s = r.s();
  EXPECT_EQ(s.DropCallInfo, 1);
  EXPECT_EQ(s.DropPcboard + s.DropDoorSys, 0);
  EXPECT_EQ(s.CallerName, "JOHN SMITH");
  EXPECT_EQ(s.SecurityLevel, 30);
  EXPECT_EQ(s.AnsiMode, -1);
  EXPECT_EQ(s.FilesToday, 2);
  EXPECT_DOUBLE_EQ(s.MaxDailyK, 1000);
  EXPECT_DOUBLE_EQ(s.DailyK, 250.5);
  EXPECT_EQ(s.CallInfoLine16, "line 16, as is ");
  EXPECT_EQ(s.CallInfoDate, "03/14/1990");
  // This equals the first eight characters of "03/14/1990" with dashes for slashes, so the last
  // part is 19, the century. The full text stays in CallInfoDate.
  EXPECT_EQ(s.LastCallDate, "03-14-19");
  EXPECT_EQ(s.TimesOn, 12);
  EXPECT_EQ(s.CallInfoLine24, " L24");
  EXPECT_EQ(s.CallInfoLine30, "L30 ");
  EXPECT_EQ(s.ComPort, 1);
  EXPECT_EQ(s.LocalDisplay, -1);
  // Set by the reader itself and not by a line of the file.
  EXPECT_EQ(s.NodeNumber, 1);
  // CALLINFO.BBS gives no value for this field or the two after it, so they stay empty or zero.
  // The empty PortSpeed matters on exit, where a local caller's speed code is taken from it.
  EXPECT_EQ(s.FirstName, "");
  EXPECT_EQ(s.PortSpeed, "");
  EXPECT_EQ(s.LogonMinutes, 0);
}

TEST(CallInfo, ColourPortAndLocalLines) {
  const struct {
    int line;
    const char* text;
    int ansi, comPort, localMode;
    const char* speed;
  } cases[] = {
      {6, " COLOR ", -1, 1, 0, "2400"}, {6, "color", 0, 1, 0, "2400"},
      {6, "MONO", 0, 1, 0, "2400"},     {29, " COM1", -1, 0, 1, "LOCAL"},
      {29, "COM2:", -1, 2, 0, "2400"},  {29, "COM4", -1, 4, 0, "2400"},
      {29, "com3", -1, 0, 1, "LOCAL"},  {28, " local ", -1, 1, 1, "LOCAL"},
  };
  for (const auto& c : cases) {
    ReaderDoor r("CALLINFO.BBS");
    std::vector<std::string> lines = CallInfoLines("0");
    lines[static_cast<size_t>(c.line - 1)] = c.text;
    r.dir.Write("CALLINFO.BBS", CrLfText(lines));
    r.t.door.ReadCallInfo();
    EXPECT_EQ(r.s().AnsiMode, c.ansi) << c.text;
    EXPECT_EQ(r.s().ComPort, c.comPort) << c.text;
    EXPECT_EQ(r.s().LocalMode, c.localMode) << c.text;
    EXPECT_EQ(r.s().ConnectSpeed, c.speed) << c.text;
  }
}

TEST(CallInfo, LocalCallerSpeedCodeFromThePortSpeed) {
  ReaderDoor r("CALLINFO.BBS");
  std::vector<std::string> lines = CallInfoLines("0");
  lines[27] = "LOCAL";
  r.dir.Write("CALLINFO.BBS", CrLfText(lines));
  r.t.door.ReadCallInfo();
  r.s().MinutesLeft = 45;
  r.s().MinutesUsed = 15;
  // Single-digit hour and minute, so that the leading zeros of "09:07" are tested as well.
  r.t.clock.Set(9, 7, 0);
  ASSERT_TRUE(EndsProgram([&] { r.t.door.DoorExit("N"); }));
  std::vector<std::string> back = SplitCrLf(r.dir.Read("CALLINFO.BBS"));
  ASSERT_EQ(back.size(), 30u);
  EXPECT_EQ(back[1], "3") << "no port speed: code 3";
  EXPECT_EQ(back[9], "09:07") << "time of exit";
  EXPECT_EQ(back[27], "LOCAL");
}

// ------------------------------------------------------------- PCBOARD.SYS

struct PcbSetup {
  ReaderDoor r{"PCBOARD.SYS"};
  // The record exactly as first written. Tests copy it and patch single bytes to build the file
  // they expect back.
  std::string record;
  // Bytes beyond the record belong to the BBS, so a write-back that cut the file at the record's
  // end would lose them and fail.
  std::string tail = "BYTES AFTER THE RECORD";
  std::vector<UserRecordFields> users;
  // Builds the whole set of files: the record with its tail, a PCBOARD.DAT that names the USERS
  // path and ends in the locking line, and a user file of three records. The paths must agree,
  // since the reader finds the user file through PCBOARD.DAT.
  explicit PcbSetup(PcboardSysFields f = {}, std::string locking = "-1") {
    record = PcboardSysRecord(f);
    r.dir.Write("PCBOARD.SYS", record + tail);
    r.dir.Write("PCBOARD.DAT", PcboardDatText(r.dir / "USERS", locking));
    UserRecordFields a, b, c;
    a.city = "FIRST TOWN";
    // The second user is the caller, because the default record number is 2. The values set here
    // differ from the neighbours' so that an error of one in the record position shows. 12345 and
    // 300 need two bytes and -2 needs a sign, which tests the integer decoding.
    b.city = "SECOND CITY";
    b.lastCall = "891231";
    b.security = 110;
    b.timesOn = 12345;
    b.pageLength = 40;
    b.uploads = -2;
    b.downloads = 300;
    b.expert = "N";
    c.city = "THIRD PLACE";
    users = {a, b, c};
    r.dir.Write("USERS", UserFileBytes(users));
  }
};

TEST(Pcboard, RecordDatAndUserFileRead) {
  PcbSetup p;
  p.r.t.door.ReadPcboardSys();
  door::DoorState& s = p.r.s();
  EXPECT_EQ(s.DropPcboard, 1);
  // The raw record is kept whole in the state. The exit patches the door's fields into it and so
  // returns the other bytes as they came.
  EXPECT_EQ(s.PcbRecord, p.record);
  EXPECT_EQ(s.LocalDisplay, -1);
  EXPECT_EQ(s.PrinterOn, 0);
  EXPECT_EQ(s.PageBell, -1);
  EXPECT_EQ(s.CallerAlarm, 0);
  EXPECT_EQ(s.SysopFlag, "");
  EXPECT_EQ(s.ErrorCorrected, 1);
  EXPECT_EQ(s.GraphicsText, "Y");
  EXPECT_EQ(s.AnsiMode, -1);
  EXPECT_EQ(s.NodeChat, "N");
  EXPECT_EQ(s.PortSpeed, "19200");
  EXPECT_EQ(s.ConnectSpeed, "2400");
  EXPECT_EQ(s.UserRecord, 2);
  EXPECT_EQ(s.FirstName, "JANE");
  EXPECT_EQ(s.CallerPassword, "SECRET42");
  EXPECT_EQ(s.LogonMinutes, 872);
  EXPECT_EQ(s.MinutesUsed, 10);
  // Derived from the minutes since midnight: 872 / 60 is 14, with 32 left over.
  EXPECT_EQ(s.LogonTime, "14:32");
  EXPECT_EQ(s.CallerName, "JANE DOE");
  EXPECT_EQ(s.MinutesAtEntry, 60);
  EXPECT_EQ(s.NodeNumber, 3);
  EXPECT_EQ(s.ComPort, 1);
  EXPECT_EQ(s.PcboardDatPath, p.r.dir / "PCBOARD.DAT");
  EXPECT_EQ(s.UsersFilePath, p.r.dir / "USERS");
  EXPECT_EQ(s.RecordLocking, 1);
  // Record 2 of the user file, not its neighbours.
  EXPECT_EQ(s.CallerCity, "SECOND CITY");
  // Stored in the user record as 891231, year first, and turned into month-day-year.
  EXPECT_EQ(s.LastCallDate, "12-31-89");
  EXPECT_EQ(s.ExpertMode, "N");
  EXPECT_EQ(s.SecurityLevel, 110);
  EXPECT_EQ(s.TimesOn, 12345);
  EXPECT_EQ(s.PageLength, 40);
  EXPECT_EQ(s.Uploads, -2);
  EXPECT_EQ(s.Downloads, 300);
}

TEST(Pcboard, FieldConversions) {
  // Each row changes one field of a good record before the files are written. A switch is on only
  // for "-1", so " 1" reads as off. A blank port is 0. Node 200 must not turn negative, as it
  // would if read as a signed byte (-56), while minutes of -5 must keep their sign.
  const struct {
    const char* what;
    std::function<void(PcboardSysFields&)> set;
    std::function<std::string(const door::DoorState&)> got;
    const char* want;
  } cases[] = {
      {"Local speed", [](auto& f) { f.connectSpeed = "Local"; }, [](auto& s) { return s.ConnectSpeed; }, "LOCAL"},
      {"graphics 7", [](auto& f) { f.graphics = "7"; },
       [](auto& s) { return s.GraphicsText + std::to_string(s.AnsiMode); }, "N0"},
      {"flag 1 is not -1", [](auto& f) { f.display = " 1"; }, [](auto& s) { return std::to_string(s.LocalDisplay); }, "0"},
      {"sysop X", [](auto& f) { f.sysopFlag = "X"; }, [](auto& s) { return s.SysopFlag; }, "X"},
      {"port blank", [](auto& f) { f.comPort = " "; }, [](auto& s) { return std::to_string(s.ComPort); }, "0"},
      {"node 200", [](auto& f) { f.node = 200; }, [](auto& s) { return std::to_string(s.NodeNumber); }, "200"},
      {"negative int16", [](auto& f) { f.minutesLeft = -5; }, [](auto& s) { return std::to_string(s.MinutesAtEntry); }, "-5"},
  };
  for (const auto& c : cases) {
    PcboardSysFields f;
    c.set(f);
    PcbSetup p(f);
    p.r.t.door.ReadPcboardSys();
    EXPECT_EQ(c.got(p.r.s()), c.want) << c.what;
  }
  // The trailing blank is the point here: this line is compared without trimming.
  PcbSetup p({}, "-1 ");
  p.r.t.door.ReadPcboardSys();
  EXPECT_EQ(p.r.s().RecordLocking, 0) << "line 90 must be exactly -1";
}

TEST(Pcboard, RecordNumberOutsideTheUserFileReadsNoCaller) {
  // The user file holds three records numbered from 1, so these are the values just below and just
  // above the valid range and the largest 16-bit one. None may raise an error or read a neighbour;
  // the caller's fields simply stay empty or zero.
  for (int16_t number : {0, -1, 4, 32767}) {
    PcboardSysFields f;
    f.userRecord = number;
    PcbSetup p(f);
    p.r.t.door.ReadPcboardSys();
    door::DoorState& s = p.r.s();
    EXPECT_EQ(s.CallerCity, "") << number;
    EXPECT_EQ(s.SecurityLevel, 0) << number;
    EXPECT_EQ(s.TimesOn, 0) << number;
    EXPECT_EQ(s.LastCallDate, "") << number;
  }
}

TEST(Pcboard, WriteBackPatchesOnlyTheOwnedFields) {
  PcbSetup p;
  p.r.t.door.ReadPcboardSys();
  door::DoorState& s = p.r.s();
  s.LocalDisplay = 0;
  s.PrinterOn = 0;
  s.PageBell = 0;
  s.CallerAlarm = 0;
  s.SysopFlag = "";
  s.MinutesUsed = 300;
  s.MinutesLeft = 0;
  ASSERT_TRUE(EndsProgram([&] { p.r.t.door.DoorExit("N"); }));
  std::string want = p.record;
  // Each switch takes two characters, " 0" or "-1", followed by one for the sysop flag. An empty
  // SysopFlag has to go out as a blank; writing nothing would shift every byte after it.
  want.replace(0, 9, " 0 0 0 0 ");  // four switches off, sysop flag blank
  // Sixteen-bit numbers are stored low byte first: 44 + 1 * 256 = 300. Offsets 54 and 55 hold
  // MinutesUsed, and 109 and 110 hold MinutesLeft.
  want[54] = 44;                      // 300 = 0x012C
  want[55] = 1;
  want[109] = 0;
  want[110] = 0;
  EXPECT_EQ(p.r.dir.Read("PCBOARD.SYS"), want + p.tail);
}

TEST(Pcboard, WriteBackOfSwitchesAndSysopFlag) {
  PcbSetup p;
  p.r.t.door.ReadPcboardSys();
  door::DoorState& s = p.r.s();
  s.PrinterOn = -1;
  s.CallerAlarm = -1;
  s.SysopFlag = "N";
  s.GraphicsText = "N";
  s.MinutesLeft = 1000;
  ASSERT_TRUE(EndsProgram([&] { p.r.t.door.DoorExit("N"); }));
  std::string back = p.r.dir.Read("PCBOARD.SYS");
  // LocalDisplay and PageBell were read as on and left alone, and the other two were just switched
  // on, so all four appear as -1.
  EXPECT_EQ(back.substr(0, 9), "-1-1-1-1N");
  EXPECT_EQ(back.substr(9, 2), "-1") << "not the door's to write";
  // GraphicsText was read as Y and set to N, and NodeChat was N already, so the pair NN shows that
  // the new graphics letter reached the file.
  EXPECT_EQ(back.substr(11, 2), "NN");
  // 1000 is 0x03E8, so the bytes are 232 and 3: 232 + 3 * 256. The casts are needed because a
  // signed char would turn 232 into -24 and spoil the OR.
  EXPECT_EQ(static_cast<uint8_t>(back[109]) | static_cast<uint8_t>(back[110]) << 8, 1000);
}

TEST(Pcboard, EmptyConnectSpeedEndsSilently) {
  PcboardSysFields f;
  f.connectSpeed = "     ";
  PcbSetup p(f);
  EXPECT_TRUE(EndsProgram([&] { p.r.t.door.ReadPcboardSys(); }));
  // Silent means no message on the console, no pause and, below, no change to the drop file. The
  // program ends inside the reader.
  EXPECT_EQ(p.r.t.Row(1), std::string(80, ' '));
  EXPECT_EQ(p.r.t.clock.sleptSeconds, 0);
  EXPECT_EQ(p.r.dir.Read("PCBOARD.SYS"), p.record + p.tail);
}

TEST(Pcboard, MissingDatOrUserFileIsReportedAndTheRecordStillWrittenBack) {
  for (const char* missing : {"PCBOARD.DAT", "USERS"}) {
    PcbSetup p;
    std::filesystem::remove(p.r.dir / missing);
    p.r.t.clock.Set(16, 8, 0);
    // The clock and the start time give the trap something to compute with, since the reader fails
    // before any time account exists.
    p.r.t.s().StartMinutes = 16 * 60 + 5;  // three minutes in the door
    ASSERT_TRUE(p.r.Trapped([&] {
      p.r.t.door.ReadPcboardSys();
    }));
    EXPECT_EQ(p.r.dir.Read("JAMBIX.ERR"),
              "Jambix: ERROR #  53  in Line 0  ON 12-21-1990 AT 16:08:00\r\n"
              "Jambix: ERROR #  53  ON 12-21-1990 AT 16:08:00\r\n")
        << missing;
    // The trap makes the time account no status update has made yet: the
    // caller goes back with 60 - 3 minutes, 16:08 - 14:32 used, not 0 left.
    std::string want = p.record;
    // 16:08 is minute 968 and the logon was at 872, so 96 minutes are used. The other pair holds
    // 60 - 3 = 57 minutes left. Both fit in the low byte, so the high bytes are 0.
    want[54] = 96;
    want[55] = 0;
    want[109] = 57;
    want[110] = 0;
    EXPECT_EQ(p.r.dir.Read("PCBOARD.SYS"), want + p.tail) << missing;
  }
}

TEST(Pcboard, DatWithFewerThan90LinesIsInputPastEnd) {
  PcbSetup p;
  std::string dat = PcboardDatText(p.r.dir / "USERS");
  // Searching back from size - 3 skips the CR LF that closes the last line and finds the one
  // before it; adding 2 keeps that one. For "a\r\nb\r\n" the search starts at 3, finds 1, and
  // leaves "a\r\n".
  dat.resize(dat.rfind("\r\n", dat.size() - 3) + 2);  // drop line 90
  p.r.dir.Write("PCBOARD.DAT", dat);
  EXPECT_EQ(RunTimeErrorOf([&] { p.r.t.door.ReadPcboardSys(); }), platform::err::kInputPastEnd);
}

// -------------------------------------------------------------- DOOR32.SYS

struct Door32Case {
  const char* label;
  std::string text;  // the file
  int16_t commType;
  int32_t handle;
  int16_t local, comPort;
  std::string connectSpeed, callerName;
  int16_t ansi, node;
  // Last and with a default, so that the table rows can leave it out; only the local row sets it.
  int16_t localAsked = 0;  // --local
};

// Builds a DOOR32.SYS with at most one line replaced. Lines count from 1, and 0 means that none is
// changed.
std::string Door32Text(int commType, int handle, size_t line = 0, const std::string& value = "") {
  std::vector<std::string> lines = Door32Lines(commType, handle);
  if (line != 0) lines[line - 1] = value;
  return CrLfText(lines);
}

class Door32Sys : public ::testing::TestWithParam<Door32Case> {};

TEST_P(Door32Sys, FieldsAndDefaults) {
  const Door32Case& c = GetParam();
  ReaderDoor r("DOOR32.SYS");
  // Has to be set before the read. The file carries no logon time, so the reader takes it from
  // here: 607 minutes is 10:07.
  r.s().StartMinutes = 10 * 60 + 7;
  r.s().LocalAsked = c.localAsked;
  r.dir.Write("DOOR32.SYS", c.text);
  r.t.door.ReadDoor32Sys();
  const door::DoorState& s = r.s();

  EXPECT_EQ(s.DropDoor32, 1);
  EXPECT_EQ(s.DropDoorSys + s.DropPcboard + s.DropCallInfo, 0);
  EXPECT_EQ(s.CommType, c.commType);
  EXPECT_EQ(s.CommHandle, c.handle);
  // Communication type 0 alone does not make a caller local. The first two rows have the same file
  // text and differ only in LocalAsked, which decides both this and the LOCAL speed.
  EXPECT_EQ(s.LocalMode, c.local);
  EXPECT_EQ(s.ComPort, c.comPort);
  EXPECT_EQ(s.ConnectSpeed, c.connectSpeed);
  // The speed line is kept here even when ConnectSpeed becomes LOCAL, as with DOOR.SYS.
  EXPECT_EQ(s.BaudText, "38400");
  EXPECT_EQ(s.CallerName, c.callerName);
  EXPECT_EQ(s.AnsiMode, c.ansi);
  EXPECT_EQ(s.GraphicsText, c.ansi == -1 ? "Y" : "N");
  EXPECT_EQ(s.NodeNumber, c.node);
  EXPECT_EQ(s.UserRecord, 17);
  EXPECT_EQ(s.SecurityLevel, 50);
  EXPECT_EQ(s.MinutesAtEntry, 45);
  // What the file does not carry: as a local DOOR.SYS gives it.
  EXPECT_EQ(s.LocalDisplay, -1);
  EXPECT_EQ(s.PrinterOn + s.PageBell + s.CallerAlarm, 0);
  EXPECT_EQ(s.DataBits, 8);
  EXPECT_EQ(s.CallerPassword, "");
  EXPECT_EQ(s.LogonTime, "10:07") << "the logon is the door's own start";
  EXPECT_EQ(s.LogonMinutes, 10 * 60 + 7);
}

// The rows vary the communication type, the handle, the alias and the emulation. The handles 999
// and 1234567 are taken as given, without a check that they are open, and the second needs more
// than 16 bits. The last row combines bare LF ends, blanks around values and a final line without
// an end.
INSTANTIATE_TEST_SUITE_P(
    Table, Door32Sys,
    ::testing::Values(
        Door32Case{"LocalAsked", Door32Text(0, 0), 0, 0, 1, 0, "LOCAL", "JD", -1, 3, 1},
        // Linux hosts write 0 for the caller on the door's standard input and output.
        Door32Case{"CommTypeZeroIsTheCallerOnStdio", Door32Text(0, 0), 0, 0, 0, 0, "38400", "JD", -1, 3},
        Door32Case{"SerialComPort", Door32Text(1, 2), 1, 2, 0, 2, "38400", "JD", -1, 3},
        // A serial handle that is not a COM port number leaves the line to the handle.
        Door32Case{"SerialDescriptor", Door32Text(1, 9), 1, 9, 0, 0, "38400", "JD", -1, 3},
        Door32Case{"Socket", Door32Text(2, 5), 2, 5, 0, 0, "38400", "JD", -1, 3},
        // Hosts running doors on stdio write a handle anyway; the line decides.
        Door32Case{"SocketHandleNotOpen", Door32Text(2, 999), 2, 999, 0, 0, "38400", "JD", -1, 3},
        Door32Case{"WindowsSizedHandle", Door32Text(2, 1234567), 2, 1234567, 0, 0, "38400", "JD", -1, 3},
        Door32Case{"NoAliasGivesTheRealName", Door32Text(2, 5, 7, ""), 2, 5, 0, 0, "38400", "Jane Doe", -1, 3},
        Door32Case{"AsciiEmulation", Door32Text(2, 5, 10, "0"), 2, 5, 0, 0, "38400", "JD", 0, 3},
        Door32Case{"MaxGraphics", Door32Text(2, 5, 10, "4"), 2, 5, 0, 0, "38400", "JD", -1, 3},
        Door32Case{"LinuxLineEndsAndBlanks",
                   "2\n 5 \n38400\nSample BBS\n17\nJane Doe\n  JD  \n50\n45\n1\n3", 2, 5, 0, 0, "38400", "JD",
                   -1, 3}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Door32SysNumbers, TheRulesOfTheOtherReaders) {
  const struct {
    size_t line;
    std::string value;
    int error;
  } cases[] = {{8, "40000", platform::err::kOverflow},
               {2, "3000000000", platform::err::kOverflow},
               {11, "1e9", platform::err::kOverflow},
               {9, "abc", 0},
               {1, "x", 0}};
  for (const auto& c : cases) {
    ReaderDoor r("DOOR32.SYS");
    r.dir.Write("DOOR32.SYS", Door32Text(2, 5, c.line, c.value));
    EXPECT_EQ(RunTimeErrorOf([&] { r.t.door.ReadDoor32Sys(); }), c.error) << c.line << " " << c.value;
    EXPECT_EQ(r.s().NodeNumber, c.line == 11 ? 0 : 3) << "every other line is read: " << c.value;
  }
}

// Hosts never read DOOR32.SYS back: whatever ends the visit, it is left as
// the host wrote it, the same file with the same bytes.
TEST(Door32SysWriteBack, LeftByteForByte) {
  // Eleven lines are a complete file and ten a short one. With ten the reader raises the error
  // itself, so the DoorExit call below is not reached and the trap ends the visit.
  for (size_t lines : {11u, 10u}) {
    ReaderDoor r("DOOR32.SYS");
    std::vector<std::string> text = Door32Lines(2, 5);
    text.resize(lines);
    // The 0x1A byte after the last line would be lost if the file were rebuilt from its lines.
    // After ten lines it must not count as the eleventh either.
    const std::string bytes = CrLfText(text) + "\x1a";
    r.dir.Write("DOOR32.SYS", bytes);
    // Equal bytes alone would not reveal a rewrite with the same content. The inode shows a file
    // that was replaced, and the modification time one that was written in place.
    struct stat before {};
    ASSERT_EQ(stat((r.dir / "DOOR32.SYS").c_str(), &before), 0);
    EXPECT_TRUE(r.Trapped([&] {
      r.t.door.ReadDoor32Sys();
      r.t.door.DoorExit("Y");
    }));
    struct stat after {};
    ASSERT_EQ(stat((r.dir / "DOOR32.SYS").c_str(), &after), 0);
    EXPECT_EQ(r.dir.Read("DOOR32.SYS"), bytes) << lines;
    EXPECT_EQ(after.st_ino, before.st_ino) << lines;
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << lines;
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << lines;
    EXPECT_EQ(r.dir.Exists("JAMBIX.ERR"), lines == 10u) << "a short file is Input Past End";
    if (lines == 10u) {
      EXPECT_NE(r.dir.Read("JAMBIX.ERR").find("#  62  in Line"), std::string::npos);
    }
  }
}

// ------------------------------------------------------------ Short files

TEST(ShortDropFile, MessageWaitAndEndWithNothingWritten) {
  // These files are refused by size before their content is read. The reader shows a message,
  // pauses and ends the program, which is not a run-time error and so leaves no JAMBIX.ERR. The
  // pause and the message position differ between the readers.
  const struct {
    const char* name;
    size_t size;
    double wait;
    int row, col;  // where the message stands on the local console
  } cases[] = {{"PCBOARD.SYS", 127, 2, 1, 1},
               {"DOOR.SYS", 11, 3, 1, 1},
               {"CALLINFO.BBS", 11, 3, 15, 25},
               {"DOOR32.SYS", 11, 3, 1, 1}};
  for (const auto& c : cases) {
    ReaderDoor r(c.name);
    r.t.console.screen().SetWindow(1, 23);
    const std::string bytes(c.size, 'x');
    r.dir.Write(c.name, bytes);
    bool ended = r.Trapped([&] {
      std::string n = c.name;
      if (n == "PCBOARD.SYS") r.t.door.ReadPcboardSys();
      else if (n == "DOOR.SYS") r.t.door.ReadDoorSys();
      else if (n == "DOOR32.SYS") r.t.door.ReadDoor32Sys();
      else r.t.door.ReadCallInfo();
    });
    EXPECT_TRUE(ended) << c.name;
    const std::string message = "Error reading " + r.dir / c.name;
    // The path of the temporary directory can be longer than the screen is wide, so only what fits
    // up to column 80 is compared: from column 25 that is 81 - 25 = 56 characters.
    EXPECT_EQ(r.t.Text(c.row, c.col, static_cast<int>(message.size())), message.substr(0, 81 - c.col))
        << c.name;
    EXPECT_EQ(r.t.clock.sleptSeconds, c.wait) << c.name;
    EXPECT_EQ(r.dir.Read(c.name), bytes) << c.name;
    EXPECT_FALSE(r.dir.Exists("JAMBIX.ERR")) << c.name;
    EXPECT_EQ(r.t.line.sent, "") << c.name;
  }
}

TEST(ShortDropFile, CallInfoMessageInLightRed) {
  ReaderDoor r("CALLINFO.BBS");
  r.dir.Write("CALLINFO.BBS", "short");
  EXPECT_TRUE(EndsProgram([&] { r.t.door.ReadCallInfo(); }));
  EXPECT_EQ(r.t.Attr(15, 25), terminal::MakeAttr(12, 0));
}

// ------------------------------------------------------------- Failures

TEST(DropFileFailures, FortyLineDoorSysIsInputPastEndAndStillWrittenBack) {
  ReaderDoor r("DOOR.SYS");
  std::vector<std::string> lines = DoorSysLines();
  lines.resize(40);
  r.dir.Write("DOOR.SYS", CrLfText(lines));
  ASSERT_TRUE(r.Trapped([&] { r.t.door.ReadDoorSys(); }));
  EXPECT_EQ(r.dir.Read("JAMBIX.ERR"),
            "Jambix: ERROR #  62  in Line 0  ON 12-21-1990 AT 10:00:00\r\n"
            "Jambix: ERROR #  62  ON 12-21-1990 AT 10:00:00\r\n");
  std::vector<std::string> back = SplitCrLf(r.dir.Read("DOOR.SYS"));
  // The exit writes the full 52-line form even though 40 were read. Only those 40 are compared
  // below.
  ASSERT_EQ(back.size(), 52u);
  // The lines the BBS wrote are given back, not blanked.
  std::vector<std::string> want = lines;
  want[16] = "03-14-90";
  // StartMinutes was not set and the clock stands at 10:00, so 600 minutes have passed against 60
  // allowed. The result stops at 0 and does not go negative.
  want[18] = "0";  // in the door since midnight by the test's start: none left
  EXPECT_EQ(std::vector<std::string>(back.begin(), back.begin() + 40), want);
}

TEST(DropFileFailures, OverflowStillGivesTheBbsItsLaterLinesBack) {
  for (const char* name : {"DOOR.SYS", "CALLINFO.BBS"}) {
    ReaderDoor r(name);
    const bool doorSys = std::string(name) == "DOOR.SYS";
    std::vector<std::string> lines = doorSys ? DoorSysLines() : CallInfoLines("0");
    // The overflow is put early in the file on purpose, with many lines after it. They come back
    // right only if the reader went on reading past the bad number.
    lines[doorSys ? 15 : 3] = "99999";  // TimesOn / SecurityLevel
    r.dir.Write(name, CrLfText(lines));
    ASSERT_TRUE(r.Trapped([&] {
      if (doorSys) r.t.door.ReadDoorSys();
      else r.t.door.ReadCallInfo();
    })) << name;
    EXPECT_NE(r.dir.Read("JAMBIX.ERR").find("#  6  in Line"), std::string::npos) << name;
    std::vector<std::string> back = SplitCrLf(r.dir.Read(name));
    ASSERT_EQ(back.size(), lines.size()) << name;
    EXPECT_EQ(back[doorSys ? 15 : 3], "99999") << name << ": the line that overflowed, as read";
    // Lines after the one that overflowed are the BBS's own, not blanks.
    if (doorSys) {
      // Leaves out lines the exit writes anew, such as index 16, the date, and index 18, the
      // minutes left.
      for (size_t i : {19u, 21u, 22u, 26u, 32u, 33u, 34u, 35u, 36u, 44u, 49u})
        EXPECT_EQ(back[i], lines[i]) << name << " line " << i + 1;
    } else {
      for (size_t i : {6u, 10u, 11u, 15u, 16u, 18u, 19u, 20u, 23u, 26u, 29u})
        EXPECT_EQ(back[i], lines[i]) << name << " line " << i + 1;
    }
  }
}

TEST(DropFileFailures, AMissingDropFileIsNotMadeUpOnTheWayOut) {
  for (const char* name : {"DOOR.SYS", "CALLINFO.BBS", "PCBOARD.SYS", "DOOR32.SYS"}) {
    ReaderDoor r(name);
    std::string n = name;
    // The trap runs the exit after error 53 with no content to give back. The check below makes
    // sure that this exit does not create a file in the missing one's place.
    ASSERT_TRUE(r.Trapped([&] {
      if (n == "PCBOARD.SYS") r.t.door.ReadPcboardSys();
      else if (n == "DOOR.SYS") r.t.door.ReadDoorSys();
      else if (n == "DOOR32.SYS") r.t.door.ReadDoor32Sys();
      else r.t.door.ReadCallInfo();
    })) << name;
    EXPECT_NE(r.dir.Read("JAMBIX.ERR").find("#  53  in Line"), std::string::npos) << name;
    EXPECT_FALSE(r.dir.Exists(name)) << name;
  }
}

TEST(DropFileFailures, MissingDropFileIs53) {
  for (const char* name : {"DOOR.SYS", "CALLINFO.BBS", "PCBOARD.SYS", "DOOR32.SYS"}) {
    ReaderDoor r(name);
    std::string n = name;
    // The same failure without the trap, which shows the error number that the reader itself
    // raises.
    EXPECT_EQ(RunTimeErrorOf([&] {
                if (n == "PCBOARD.SYS") r.t.door.ReadPcboardSys();
                else if (n == "DOOR.SYS") r.t.door.ReadDoorSys();
                else if (n == "DOOR32.SYS") r.t.door.ReadDoor32Sys();
                else r.t.door.ReadCallInfo();
              }),
              platform::err::kFileNotFound)
        << name;
  }
}

TEST(DropFileFailures, CallInfoOfTwentyNineLines) {
  ReaderDoor r("CALLINFO.BBS");
  std::vector<std::string> lines = CallInfoLines("0");
  lines.resize(29);
  r.dir.Write("CALLINFO.BBS", CrLfText(lines));
  EXPECT_EQ(RunTimeErrorOf([&] { r.t.door.ReadCallInfo(); }), platform::err::kInputPastEnd);
  EXPECT_EQ(r.s().ComPortText, "COM1") << "lines before the end were converted as read";
}

// ------------------------------------------------------------- DOS names

int EntriesIn(const std::string& dir) {
  // Names that start with a dot are left out, which skips "." and ".." but hidden files too.
  int n = 0;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
  closedir(d);
  return n;
}

TEST(DosNames, LowerCaseFilesReadAndRewrittenInPlace) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"door.sys", CrLfText(DoorSysLines())}, {"callinfo.bbs", CrLfText(CallInfoLines("2"))}};
  for (const auto& c : cases) {
    ReaderDoor r(c.name);
    // The file gets a directory of its own, so that counting the entries there shows a second file
    // whatever else is in the temporary directory.
    mkdir((r.dir / "node1").c_str(), 0755);
    r.dir.Write(std::string("node1/") + c.name, c.bytes);
    // A mode unlike the usual default, so that a file created afresh in its place would be
    // noticed.
    chmod((r.dir / "node1/" + c.name).c_str(), 0640);
    // The whole path is put in upper case, directories included, as a DOS host would give it. Both
    // the read and the write-back must find the lower-case names on a file system that tells case
    // apart.
    r.s().DropFilePath = door::UpperCase(r.dir / "node1/" + c.name);
    if (std::string(c.name) == "door.sys") r.t.door.ReadDoorSys();
    else r.t.door.ReadCallInfo();
    // Differs from the minutes in the file, so that the rewritten bytes cannot equal the old ones.
    r.s().MinutesLeft = 1;
    ASSERT_TRUE(EndsProgram([&] { r.t.door.DoorExit("N"); }));
    EXPECT_EQ(EntriesIn(r.dir / "node1"), 1) << "no second file beside " << c.name;
    EXPECT_NE(r.dir.Read(std::string("node1/") + c.name), c.bytes) << "rewritten in place";
    struct stat st {};
    stat((r.dir / "node1/" + c.name).c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the BBS's file keeps its mode";
  }
}

TEST(DosNames, PcboardFilesInLowerCase) {
  PcbSetup p;
  // DropFilePath still says PCBOARD.SYS, and PCBOARD.DAT is still looked for in upper case, so
  // both files must be found by a match that ignores case. USERS keeps its name.
  std::filesystem::rename(p.r.dir / "PCBOARD.SYS", p.r.dir / "pcboard.sys");
  std::filesystem::rename(p.r.dir / "PCBOARD.DAT", p.r.dir / "pcboard.dat");
  p.r.t.door.ReadPcboardSys();
  EXPECT_EQ(p.r.s().CallerCity, "SECOND CITY");
  p.r.s().MinutesLeft = 7;
  ASSERT_TRUE(EndsProgram([&] { p.r.t.door.DoorExit("N"); }));
  // The two renamed files and USERS. A fourth entry would mean that the exit wrote a new
  // PCBOARD.SYS or that an error was logged.
  EXPECT_EQ(EntriesIn(p.r.dir.path()), 3);
  EXPECT_EQ(p.r.dir.Read("pcboard.sys")[109], 7);
}

}  // namespace
