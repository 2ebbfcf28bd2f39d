// What the sysop's key bytes become: the door's key codes, from the strings
// real terminals send. Every table here is built without the machine's
// terminfo, so results do not depend on TERM.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "terminal/key_decoder.h"
#include "platform/linux_keyboard.h"
#include "tests/support/case_name.h"

using terminal::ExtendedKey;
using terminal::KeyDecoder;
using terminal::KeyTable;
using terminal::MakeKeyTable;

namespace {

using Keys = std::vector<std::string>;
const std::string E = "\x1b";
constexpr double kT = 100.0;  // any start time

Keys Drain(KeyDecoder& d, double now) {
  Keys keys;
  for (std::string k = d.Next(now); !k.empty(); k = d.Next(now)) keys.push_back(k);
  return keys;
}

// Keys available at once, then those after a quiet time.
Keys Decode(const std::string& bytes, const KeyTable& table = MakeKeyTable({})) {
  KeyDecoder d(table);
  EXPECT_EQ(d.Feed(bytes, kT), bytes.size());
  Keys keys = Drain(d, kT);
  for (const std::string& k : Drain(d, kT + 1)) keys.push_back(k);
  return keys;
}

std::string X(int scan) { return ExtendedKey(scan); }

struct SequenceCase {
  const char* terminal;
  std::string bytes;
  std::string key;
};
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << testing_support::CaseName(c.terminal); }

class KnownSequence : public ::testing::TestWithParam<SequenceCase> {};

// A known sequence is its key at once, with no quiet time, and the key typed
// right after it is untouched.
TEST_P(KnownSequence, IsItsKeyAtOnce) {
  const SequenceCase& c = GetParam();
  KeyDecoder d(MakeKeyTable({}));
  d.Feed(c.bytes + "z", kT);
  EXPECT_EQ(Drain(d, kT), (Keys{c.key, "z"})) << c.terminal;
  EXPECT_EQ(d.WaitHint(kT), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, KnownSequence,
    ::testing::Values(
        SequenceCase{"xterm up", E + "[A", X(72)}, SequenceCase{"xterm down", E + "[B", X(80)},
        SequenceCase{"xterm right", E + "[C", X(77)}, SequenceCase{"xterm left", E + "[D", X(75)},
        SequenceCase{"keypad-mode up", E + "OA", X(72)},
        SequenceCase{"keypad-mode left", E + "OD", X(75)},
        SequenceCase{"xterm home", E + "[H", X(71)}, SequenceCase{"keypad-mode home", E + "OH", X(71)},
        SequenceCase{"vt220/linux home", E + "[1~", X(71)}, SequenceCase{"rxvt home", E + "[7~", X(71)},
        SequenceCase{"xterm end", E + "OF", X(79)}, SequenceCase{"vt220 end", E + "[4~", X(79)},
        SequenceCase{"pgup", E + "[5~", X(73)}, SequenceCase{"pgdn", E + "[6~", X(81)},
        SequenceCase{"ins", E + "[2~", X(82)}, SequenceCase{"del", E + "[3~", X(83)},
        SequenceCase{"xterm F1", E + "OP", X(59)}, SequenceCase{"xterm F3", E + "OR", X(61)},
        SequenceCase{"xterm F4", E + "OS", X(62)}, SequenceCase{"vt220 F3", E + "[13~", X(61)},
        SequenceCase{"linux F3", E + "[[C", X(61)}, SequenceCase{"linux F5", E + "[[E", X(63)},
        SequenceCase{"xterm F5", E + "[15~", X(63)}, SequenceCase{"F6", E + "[17~", X(64)},
        SequenceCase{"F7", E + "[18~", X(65)}, SequenceCase{"F8", E + "[19~", X(66)},
        SequenceCase{"F9", E + "[20~", X(67)}, SequenceCase{"F10", E + "[21~", X(68)},
        SequenceCase{"Alt-x", E + "x", X(45)}, SequenceCase{"Alt-X (CapsLock)", E + "X", X(45)},
        SequenceCase{"Alt-n", E + "n", X(49)}, SequenceCase{"Alt-N (CapsLock)", E + "N", X(49)},
        SequenceCase{"Alt-q", E + "q", X(16)}, SequenceCase{"Alt-m", E + "m", X(50)},
        SequenceCase{"Alt-a", E + "a", X(30)}, SequenceCase{"Alt-1", E + "1", X(120)},
        SequenceCase{"keypad Enter", E + "OM", "\r"}, SequenceCase{"keypad 7", E + "Ow", "7"}),
                         ::testing::PrintToStringParamName());

// Nothing of a sequence the door has no key for reaches it, wherever the
// sequence ends.
TEST(KeyDecoderUnknown, SwallowedWhole) {
  const std::vector<std::string> unknown = {
      E + "[1;5A",    // Ctrl-Up
      E + "[1;2P",    // Shift-F1
      E + "O2P",      // Shift-F1 of older xterms
      E + "[200~",    // bracketed paste start
      E + "[?1;2c",   // device attributes reply
      E + "[[Z",      // Linux-console form with no key
      E + E + "[A",   // Alt-Up
      E + E + "OP",   // Alt-F1
      E + ",",        // Alt-comma
      E + "\x7f",     // Alt-Backspace
      E + "\xc3\xa9",  // Alt-e-acute
      E + "[",        // Alt-[ then a pause
  };
  for (const std::string& s : unknown) {
    KeyDecoder d(MakeKeyTable({}));
    d.Feed(s, kT);
    EXPECT_EQ(Drain(d, kT + 1), Keys{}) << testing::PrintToString(s);
    d.Feed("z", kT + 2);
    EXPECT_EQ(Drain(d, kT + 2), Keys{"z"}) << testing::PrintToString(s);
  }
  // A sequence broken off by a control byte ends there: the Enter survives.
  EXPECT_EQ(Decode(E + "[12\r"), Keys{"\r"});
}

TEST(KeyDecoderEsc, LoneEscAfterQuietTime) {
  KeyDecoder d(MakeKeyTable({}));
  d.Feed(E, kT);
  EXPECT_EQ(d.Next(kT), "");
  EXPECT_GT(d.WaitHint(kT), 0);
  EXPECT_LE(d.WaitHint(kT), KeyDecoder::kEscQuiet);
  EXPECT_EQ(d.Next(kT + KeyDecoder::kEscQuiet * 0.9), "");
  EXPECT_EQ(d.Next(kT + KeyDecoder::kEscQuiet), E);
  EXPECT_EQ(d.WaitHint(kT + 1), -1);
}

// Esc, a pause, then "[A": the pause made the Esc a key of its own, even
// when nobody asked for keys during the pause.
TEST(KeyDecoderEsc, PauseSeparatesEvenUnread) {
  KeyDecoder d(MakeKeyTable({}));
  d.Feed(E, kT);
  d.Feed("[A", kT + 0.2);
  EXPECT_EQ(Drain(d, kT + 0.2), (Keys{E, "[", "A"}));
  // Alt-O and Alt-x the same way: the letter is only Alt when it comes quickly.
  KeyDecoder o(MakeKeyTable({}));
  o.Feed(E + "O", kT);
  EXPECT_EQ(Drain(o, kT + 1), Keys{X(24)});
}

// A sequence split across reads, at every point, is still one key, held
// until the rest arrives within the quiet time.
TEST(KeyDecoderEsc, SplitAcrossFeeds) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {E + "[A", X(72)},     {E + "OP", X(59)},  {E + "[21~", X(68)},
      {E + "[[C", X(61)},    {E + "x", X(45)},   {"\xc3\xa9", "\x82"},
      {E + "[1;5A" + "q", "q"},  // unknown, then a key
  };
  for (const auto& [bytes, key] : cases) {
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      KeyDecoder d(MakeKeyTable({}));
      d.Feed(bytes.substr(0, cut), kT);
      Keys got = Drain(d, kT + 0.01);
      d.Feed(bytes.substr(cut), kT + 0.02);
      for (const std::string& k : Drain(d, kT + 0.02)) got.push_back(k);
      EXPECT_EQ(got, Keys{key}) << testing::PrintToString(bytes) << " cut at " << cut;
    }
  }
}

struct ByteCase {
  const char* what;
  std::map<std::string, std::string> terminal;
  std::string bytes;
  Keys keys;
};
void PrintTo(const ByteCase& c, std::ostream* os) { *os << testing_support::CaseName(c.what); }

class SingleBytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P(SingleBytes, Decode) {
  const ByteCase& c = GetParam();
  EXPECT_EQ(Decode(c.bytes, MakeKeyTable(c.terminal)), c.keys) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SingleBytes,
    ::testing::Values(
        ByteCase{"31 is printable", {}, "\x1f", {"\x1f"}},
        ByteCase{"letters and Tab as themselves", {}, "aZ\t", {"a", "Z", "\t"}},
        ByteCase{"DEL is Backspace when the terminal names none", {}, "\x7f", {"\b"}},
        ByteCase{"DEL is Backspace when kbs is DEL", {{"kbs", "\x7f"}}, "\x7f", {"\b"}},
        ByteCase{"DEL stays printable when kbs is ^H", {{"kbs", "\b"}}, "\x7f\b", {"\x7f", "\b"}},
        ByteCase{"^H is Backspace", {}, "\b", {"\b"}},
        ByteCase{"CR and LF are Enter", {}, "\r\n\n", {"\r", "\r"}},
        ByteCase{"LF alone is Enter", {}, "\nx\n", {"\r", "x", "\r"}},
        ByteCase{"NUL is Ctrl-@", {}, std::string(1, '\0'), {X(3)}},
        ByteCase{"UTF-8 to code page 437", {}, "\xc3\xa9\xe2\x96\x91", {"\x82", "\xb0"}},
        ByteCase{"UTF-8 without a code page 437 byte, bad bytes", {}, "\xe2\x82\xac\xff\x80q",
                 {"q"}},
        ByteCase{"broken UTF-8 keeps the next key", {}, "\xc3q", {"q"}}),
                         ::testing::PrintToStringParamName());

TEST(KeyTableOrder, TerminalStringsFirstAndOnlySafeOnes) {
  // The terminal's own string wins where a fallback means another key.
  EXPECT_EQ(Decode(E + "[1~", MakeKeyTable({{"kf1", E + "[1~"}})), Keys{X(59)});
  // Its strings add to the fallbacks, they do not replace them.
  EXPECT_EQ(Decode(E + "[A" + E + "OA", MakeKeyTable({{"kcuu1", E + "OA"}})),
            (Keys{X(72), X(72)}));
  EXPECT_EQ(Decode(E + "Ow", MakeKeyTable({{"kf10", E + "Ow"}})), Keys{X(68)});
  // A printable string or a lone control byte for a cursor key would steal
  // typing or the Backspace: ignored.
  EXPECT_EQ(Decode("A\b", MakeKeyTable({{"kcuu1", "A"}, {"kcub1", "\b"}})), (Keys{"A", "\b"}));
  // An explicit table with no Backspace entry: DEL is a printable key.
  EXPECT_EQ(Decode("\x7f", KeyTable{}), Keys{"\x7f"});
}

TEST(KeyDecoderBounds, EndlessSequenceAndFullBuffer) {
  KeyDecoder d(MakeKeyTable({}));
  std::string flood = E + "[" + std::string(1000, '1') + "A" + "z";
  Keys got;
  double t = kT;
  for (size_t at = 0; at < flood.size();) {
    size_t took = d.Feed(std::string_view(flood).substr(at), t);
    ASSERT_LE(took, KeyDecoder::kCapacity);
    at += took;
    for (const std::string& k : Drain(d, t)) got.push_back(k);
    t += 0.001;
  }
  for (const std::string& k : Drain(d, t + 1)) got.push_back(k);
  EXPECT_EQ(got, Keys{"z"}) << "no digit, no 'A' of the long sequence leaks";

  // A long run of Alt prefixes, then a sequence broken off by a key: read
  // byte by byte it still ends where it does read at once, before the key.
  std::string alts = std::string(40, '\x1b') + "[" + std::string(40, '1') + "\r";
  KeyDecoder slow(MakeKeyTable({}));
  Keys bytewise;
  for (char c : alts) {
    slow.Feed(std::string(1, c), kT);
    for (const std::string& k : Drain(slow, kT)) bytewise.push_back(k);
  }
  EXPECT_EQ(bytewise, Keys{"\r"});
  EXPECT_EQ(Decode(alts), Keys{"\r"});

  KeyDecoder full(MakeKeyTable({}));
  EXPECT_EQ(full.Feed(std::string(300, 'a'), kT), KeyDecoder::kCapacity);
  EXPECT_EQ(full.Room(), 0u);
  full.Next(kT);
  EXPECT_EQ(full.Room(), 1u);
}

// The Linux keyboard on a pipe standing in for the terminal: bytes become
// keys, and a hang-up takes the descriptor out of the waiter's poll.
TEST(LinuxKeyboard, ReadsKeysAndGoesQuietOnHangUp) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  platform::LinuxKeyboard kb(p[0], MakeKeyTable({}));
  EXPECT_EQ(kb.PollFd(), p[0]);
  EXPECT_EQ(kb.ReadKey(), "");
  std::string typed = E + "[A" + "x" + E + "[21~";
  ASSERT_EQ(write(p[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  Keys got;
  for (std::string k = kb.ReadKey(); !k.empty(); k = kb.ReadKey()) got.push_back(k);
  EXPECT_EQ(got, (Keys{X(72), "x", X(68)}));
  close(p[1]);
  EXPECT_EQ(kb.ReadKey(), "");
  EXPECT_EQ(kb.PollFd(), -1);
  close(p[0]);

  platform::LinuxKeyboard headless(-1, MakeKeyTable({}));
  EXPECT_EQ(headless.PollFd(), -1);
  EXPECT_EQ(headless.ReadKey(), "");
  EXPECT_EQ(headless.WaitHint(), -1);
}

// Right after a wait that saw the terminal quiet, ReadKey asks the kernel
// nothing; a key typed after that wait ends the next one and is read then.
TEST(LinuxKeyboard, AfterAQuietWaitAsksNothingThenReadsWhatCame) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // A window no loaded machine outlasts between the wait and the asking.
  platform::LinuxKeyboard kb(p[0], MakeKeyTable({}), 60.0);
  kb.WaitSaw(p[0], false);
  EXPECT_EQ(kb.ReadKey(), "");
  EXPECT_EQ(kb.ReadKey(), "");
  EXPECT_EQ(kb.Polls(), 0u);
  ASSERT_EQ(write(p[1], "x", 1), 1);
  kb.WaitSaw(p[0], true);  // the next wait: readable
  EXPECT_EQ(kb.ReadKey(), "x");
  kb.WaitSaw(-1, true);  // a wait that left the keyboard out
  EXPECT_EQ(kb.ReadKey(), "");
  EXPECT_GT(kb.Polls(), 0u);
  close(p[0]);
  close(p[1]);
}

}  // namespace
