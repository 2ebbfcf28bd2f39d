// Finding and reading the sysop terminal's terminfo entry, held to the
// terminfo library itself (this suite alone links it): the same entry and
// the same strings for every terminal in the system's folders, for entries
// tic writes with cancelled strings and 32-bit numbers, and for every order
// of the folders the environment names. Then what the library's own search
// would not show: the hex layout, files passed over, names never looked up;
// and what the door does with the entry on a real pty.
#include "platform/terminfo_lookup.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux_keyboard.h"
#include "platform/local_terminal.h"
#include "terminal/key_decoder.h"
#include "terminal/keys.h"
#include "tests/support/case_name.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using Strings = std::map<std::string, std::string>;

// What the terminfo library answers for $TERM: nothing when its set-up
// fails, else every string we know that it has (defined at the end).
std::optional<Strings> LibraryStrings();

std::optional<Strings> OurStrings() {
  std::optional<terminal::TerminfoEntry> entry = platform::SysopTerminfo();
  if (!entry) return std::nullopt;
  Strings found;
  for (std::string_view name : terminal::TerminfoEntry::KnownStrings())
    if (std::optional<std::string> s = entry->String(name)) found[std::string(name)] = *s;
  return found;
}

void SetEnv(const char* name, const char* value) {
  if (value == nullptr)
    unsetenv(name);
  else
    setenv(name, value, 1);
}

// The library reads $HOME once in a process: every test here runs under
// this one, whose .terminfo a test may fill.
struct TestHome {
  TestHome() {
    fs::create_directory(dir.path() + "/.terminfo");
    setenv("HOME", dir.path().c_str(), 1);
  }
  TempDir dir;
};
const TempDir& Home() {
  static const TestHome home;
  return home.dir;
}

// Compiles terminfo source into folder with tic, as a sysop would.
void Compile(const std::string& folder, const std::string& source) {
  const std::string file = folder + ".src";
  std::ofstream(file) << source;
  const std::string command = "tic -x -o '" + folder + "' '" + file + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << source;
  fs::remove(file);
}

std::vector<std::string> SystemTerminalNames() {
  std::vector<std::string> names;
  for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::error_code ec;
    for (const auto& letter : fs::directory_iterator(folder, ec)) {
      if (!letter.is_directory()) continue;
      for (const auto& file : fs::directory_iterator(letter.path(), ec)) names.push_back(file.path().filename());
    }
  }
  return names;
}

void ExpectSameAsLibrary(const std::string& term) {
  SetEnv("TERM", term.c_str());
  const std::optional<Strings> ours = OurStrings(), theirs = LibraryStrings();
  ASSERT_EQ(ours.has_value(), theirs.has_value()) << "TERM=" << term;
  if (ours) {
    EXPECT_EQ(*ours, *theirs) << "TERM=" << term;
  }
}

TEST(TerminfoLookup, AgreesWithTheLibraryOnEveryTerminalOfTheSystem) {
  Home();
  SetEnv("TERMINFO", nullptr);
  SetEnv("TERMINFO_DIRS", nullptr);
  const std::vector<std::string> names = SystemTerminalNames();
  ASSERT_GE(names.size(), 30u) << "the system's terminfo folders are nearly empty";
  size_t found = 0;
  for (const std::string& name : names) {
    ExpectSameAsLibrary(name);
    found += platform::SysopTerminfo().has_value();
  }
  for (const char* name : {"no-such-terminal", "", "x", "xterm/../xterm", "../x/xterm", "."}) ExpectSameAsLibrary(name);
  EXPECT_GT(found, names.size() / 2) << "of " << names.size();
}

TEST(TerminfoLookup, AgreesWithTheLibraryOnCancelledStringsAndWideNumbers) {
  Home();
  TempDir dir;
  const std::string folder = dir / "terminfo";
  Compile(folder,
          "base|a base,\n\tkbs=^H, kf1=\\EOP, kf2=\\EOQ, smkx=\\E[?1h, rmkx=\\E[?1l, kcuu1=\\EOA,\n"
          "cancels|cancels some of base,\n\tkf1@, smkx@, kbs=\\177, use=base,\n"
          "wide|numbers beyond 16 bits,\n\tcolors#0x1000000, pairs#0x10000, kf12=\\E[24~, use=base,\n"
          "wide-cancels|both,\n\tkf2@, use=wide,\n"
          "printer|a hardcopy terminal,\n\thc, kbs=^H,\n"
          "modem|a generic type,\n\tgn, kbs=^H,\n");
  // tic writes the 32-bit form only where a number needs it.
  std::ifstream wide(folder + "/w/wide", std::ios::binary);
  char magic[2] = {};
  wide.read(magic, 2);
  ASSERT_EQ(magic[0] | magic[1] << 8, 01036);
  SetEnv("TERMINFO", folder.c_str());
  SetEnv("TERMINFO_DIRS", nullptr);
  for (const char* term : {"base", "cancels", "wide", "wide-cancels", "printer", "modem"}) ExpectSameAsLibrary(term);
  SetEnv("TERM", "wide-cancels");
  ASSERT_TRUE(OurStrings().has_value());
  EXPECT_EQ(OurStrings()->count("kf2"), 0u);
  EXPECT_EQ(OurStrings()->at("kf12"), "\x1b[24~");
  SetEnv("TERMINFO", nullptr);
}

// Four folders, and sixteen terminals t0 .. t15: terminal tK is in folder i
// when bit i of K is set, each folder's with a kf1 of its own; the last two
// folders also hold two terminals of the system's own folders. Every way of
// naming the folders then picks the entry the library picks, or none.
TEST(TerminfoLookup, SearchesTheFoldersInTheLibrarysOrder) {
  static const char* const kSystemTerminals[] = {"vt100", "linux"};
  const TempDir& home = Home();
  TempDir dir;
  const std::string folders[4] = {dir / "terminfo", home.path() + "/.terminfo", dir / "d1", dir / "d2"};
  for (int i = 0; i < 4; ++i) {
    std::string source;
    for (int k = 0; k < 16; ++k)
      if (k & 1 << i) source += "t" + std::to_string(k) + "|in folder " + std::to_string(i) + ",\n\tkf1=\\E[" + std::to_string(i) + "~,\n";
    for (const char* system : kSystemTerminals)
      if (i >= 2) source += system + std::string("|in folder ") + std::to_string(i) + ",\n\tkf1=\\E[9" + std::to_string(i) + "~,\n";
    Compile(folders[i], source);
  }
  const std::string d1 = folders[2], d2 = folders[3];
  const std::optional<std::string> terminfos[] = {std::nullopt, folders[0], "", dir / "missing"};
  const std::optional<std::string> dirs[] = {std::nullopt, d1 + ":" + d2, ":" + d2, d1 + ":", d2 + ":" + d1,
                                             "", d1 + "::" + d2, dir / "missing"};
  for (const auto& terminfo : terminfos) {
    for (const auto& list : dirs) {
      SetEnv("TERMINFO", terminfo ? terminfo->c_str() : nullptr);
      SetEnv("TERMINFO_DIRS", list ? list->c_str() : nullptr);
      SCOPED_TRACE("TERMINFO=" + terminfo.value_or("(unset)") + " TERMINFO_DIRS=" + list.value_or("(unset)"));
      for (int k = 0; k < 16; ++k) ExpectSameAsLibrary("t" + std::to_string(k));
      for (const char* system : kSystemTerminals) ExpectSameAsLibrary(system);
    }
  }
  SetEnv("TERMINFO", nullptr);
  SetEnv("TERMINFO_DIRS", nullptr);
}

struct FoldersCase {
  const char* name;
  const char* terminfo;
  const char* home;
  const char* dirs;
  std::vector<std::string> expected;  // before the system's
};

class TerminfoFolders : public ::testing::TestWithParam<FoldersCase> {};

TEST_P(TerminfoFolders, InOrder) {
  const FoldersCase& c = GetParam();
  std::vector<std::string> expected = c.expected;
  for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) expected.push_back(system);
  EXPECT_EQ(platform::TerminfoFolders(c.terminfo, c.home, c.dirs), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environment, TerminfoFolders,
    ::testing::Values(FoldersCase{"nothing set", nullptr, nullptr, nullptr, {}},
                      FoldersCase{"empty values are unset", "", "", "", {}},
                      FoldersCase{"TERMINFO", "/t", nullptr, nullptr, {"/t"}},
                      FoldersCase{"HOME", nullptr, "/home/s", nullptr, {"/home/s/.terminfo"}},
                      FoldersCase{"TERMINFO_DIRS", nullptr, nullptr, "/a:/b", {"/a", "/b"}},
                      FoldersCase{"an empty first element", nullptr, nullptr, ":/b", {"/etc/terminfo", "/b"}},
                      FoldersCase{"an empty last element", nullptr, nullptr, "/a:", {"/a", "/etc/terminfo"}},
                      FoldersCase{"an empty inner element", nullptr, nullptr, "/a::/b", {"/a", "/etc/terminfo", "/b"}},
                      FoldersCase{"all three", "/t", "/h", "/a", {"/t", "/h/.terminfo", "/a"}}),
    testing_support::ByName());

// A folder of its own for each test below, searched alone.
class TerminfoFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Compile(first_, "tst|in the first folder,\n\tkbs=^H, kf1=\\EOP,\n");
    Compile(second_, "tst|in the second folder,\n\tkbs=\\177, kf1=\\E[11~,\n");
  }
  std::optional<std::string> Kf1(std::string_view name) const {
    std::optional<terminal::TerminfoEntry> entry = platform::FindTerminfoEntry(name, {first_, second_});
    if (!entry) return std::nullopt;
    return entry->String("kf1");
  }
  void Replace(const std::string& path, const std::string& bytes) const {
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
  }
  TempDir dir_;
  const std::string first_ = dir_ / "first", second_ = dir_ / "second";
};

TEST_F(TerminfoFiles, TheFirstFolderWins) { EXPECT_EQ(Kf1("tst"), "\x1bOP"); }

TEST_F(TerminfoFiles, AnEntryUnderTheHexOfItsFirstCharacterIsFound) {
  fs::create_directory(first_ + "/74");
  fs::rename(first_ + "/t/tst", first_ + "/74/tst");
  EXPECT_EQ(Kf1("tst"), "\x1bOP");
}

TEST_F(TerminfoFiles, TheLetterFolderComesBeforeTheHexOne) {
  fs::create_directory(first_ + "/74");
  fs::copy_file(second_ + "/t/tst", first_ + "/74/tst");
  EXPECT_EQ(Kf1("tst"), "\x1bOP");
}

TEST_F(TerminfoFiles, AnAliasLinkIsFollowed) {
  fs::create_directory(first_ + "/a");
  fs::create_symlink("../t/tst", first_ + "/a/alias");
  EXPECT_EQ(Kf1("alias"), "\x1bOP");
}

// What is no readable entry is passed over as if it were not there.
TEST_F(TerminfoFiles, WhatIsNoEntryIsPassedOver) {
  const std::string entry = first_ + "/t/tst";
  std::ifstream in(entry, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Spoiled {
    const char* what;
    std::string bytes;
  };
  for (const Spoiled& s : {Spoiled{"cut short", whole.substr(0, whole.size() / 2)},
                           Spoiled{"empty", ""},
                           Spoiled{"its source text", "tst|source,\n\tkf1=\\EOP,\n"},
                           Spoiled{"over the size bound", whole + std::string(platform::kTerminfoFileMax, '\0')}}) {
    Replace(entry, s.bytes);
    EXPECT_EQ(Kf1("tst"), "\x1b[11~") << s.what;
  }
  fs::remove(entry);
  ASSERT_EQ(mkfifo(entry.c_str(), 0644), 0);  // opened without waiting for a writer
  EXPECT_EQ(Kf1("tst"), "\x1b[11~") << "a FIFO";
  fs::remove(entry);
  fs::create_directory(entry);
  EXPECT_EQ(Kf1("tst"), "\x1b[11~") << "a folder";
  fs::remove(entry);
  if (geteuid() != 0) {  // root reads whatever the mode says
    Replace(entry, whole);
    fs::permissions(entry, fs::perms::none);
    EXPECT_EQ(Kf1("tst"), "\x1b[11~") << "unreadable";
  }
}

// The first entry found decides: one the library would not set up is no
// terminal, even where a later folder has a usable one.
TEST_F(TerminfoFiles, AnEntryTheLibraryDeclinesEndsTheSearch) {
  Compile(first_, "tst|a printer,\n\thc, kf1=\\EOP,\n");
  EXPECT_EQ(Kf1("tst"), std::nullopt);
}

// A name from outside reaches no file outside the folders, whatever is
// there to be found.
TEST_F(TerminfoFiles, ANameThatCouldLeaveTheFoldersIsNeverLookedUp) {
  const std::string entry = first_ + "/t/tst";
  fs::create_directories(first_ + "/t/t");
  fs::copy_file(entry, first_ + "/t/t/tst");
  fs::copy_file(entry, first_ + "/t/t:tst");
  fs::create_directories(first_ + "/.");
  fs::copy_file(entry, first_ + "/./.tst");
  for (const char* name : {"t/tst", "t:tst", ".tst", "..", "."}) EXPECT_EQ(Kf1(name), std::nullopt) << name;
  EXPECT_EQ(Kf1("tst"), "\x1bOP");
}

// A terminal of the sysop's whose keys and keypad mode are in no fallback
// table: only its entry can teach them to the door.
class SysopsOwnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    Home();
    Compile(folder_, "odd|a terminal of its own,\n\tkbs=^H, kf1=\\E[91~, khome=\\E[92~, kcuu1=\\E[93~,\n"
                     "\tsmkx=\\E[?1h\\E[>7k, rmkx=\\E[?1l\\E[>0k,\n");
    SetEnv("TERMINFO", folder_.c_str());
    SetEnv("TERMINFO_DIRS", nullptr);
    SetEnv("TERM", "odd");
  }
  void TearDown() override { SetEnv("TERMINFO", nullptr); }
  TempDir dir_;
  const std::string folder_ = dir_ / "terminfo";
};

TEST_F(SysopsOwnTerminal, ItsKeysAreDecoded) {
  terminal::KeyDecoder decoder(platform::LinuxKeyboard::TerminalKeyTable());
  decoder.Feed("\x1b[91~\x1b[92~\x1b[93~\b", 0);
  EXPECT_EQ(decoder.Next(0), terminal::ExtendedKey(terminal::scan::kF1));
  EXPECT_EQ(decoder.Next(0), terminal::ExtendedKey(terminal::scan::kHome));
  EXPECT_EQ(decoder.Next(0), terminal::ExtendedKey(terminal::scan::kUp));
  EXPECT_EQ(decoder.Next(0), "\b");
}

// What the terminal was sent, read until it ends with tail (or a generous
// bound passes: the kernel hands a pty's bytes on a moment later).
std::string ReadUntil(int master, const std::string& tail) {
  std::string got;
  while (got.size() < tail.size() || got.compare(got.size() - tail.size(), tail.size(), tail) != 0) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

TEST_F(SysopsOwnTerminal, ItsKeypadModeIsSetOnEnteringAndResetOnLeaving) {
  testing_support::PtyPair pty(testing_support::PtyPair::Options{.rows = 25, .cols = 80});
  ASSERT_TRUE(pty.ok());
  auto terminal = platform::LocalTerminal::Adopt(dup(pty.slave()));
  ASSERT_NE(terminal, nullptr);
  const std::string entered = ReadUntil(pty.master(), "\x1b[?25l");
  EXPECT_NE(entered.find("\x1b[?1049h\x1b[?1h\x1b[>7k"), std::string::npos) << testing::PrintToString(entered);
  terminal.reset();
  const std::string left = ReadUntil(pty.master(), "\x1b[?1049l");
  EXPECT_NE(left.find("\x1b[?1l\x1b[>0k\x1b[?1049l"), std::string::npos) << testing::PrintToString(left);
}

}  // namespace

// Last: the library's header defines a macro for every capability.
#include <term.h>

namespace {

std::optional<Strings> LibraryStrings() {
  int status = 0;
  std::optional<Strings> found;
  if (setupterm(nullptr, -1, &status) == 0) {  // 0 is OK
    found.emplace();
    for (std::string_view name : terminal::TerminfoEntry::KnownStrings()) {
      const char* s = tigetstr(std::string(name).c_str());
      if (s != nullptr && s != reinterpret_cast<const char*>(-1)) (*found)[std::string(name)] = s;
    }
  }
  if (cur_term != nullptr) del_curterm(cur_term);
  return found;
}

}  // namespace
