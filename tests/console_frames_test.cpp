// The console socket's wire form: messages come out whole however the
// stream is cut, the window and status records read back, and a stream
// that breaks the framing stays broken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/console_frames.h"

using terminal::ConsoleMessage;
using terminal::ConsoleReader;

namespace {

// Messages are encoded to bytes, fed to a ConsoleReader and taken out again with Next, and the
// Decode functions then read the payloads. ReadAll plays the receiving end: it feeds a stream in
// pieces and drains the reader after each one, so a single list of expected messages serves for
// every way of cutting.
std::vector<std::pair<char, std::string>> ReadAll(const std::string& stream, size_t piece) {
  ConsoleReader r;
  std::vector<std::pair<char, std::string>> got;
  // A piece of zero would never advance; substr clips the last piece to what is left. The reader
  // outlives the loop, so a message split over two pieces can be completed.
  for (size_t at = 0; at < stream.size(); at += piece) {
    r.Feed(std::string_view(stream).substr(at, piece));
    ConsoleMessage t;
    std::string p;
    while (r.Next(t, p)) got.emplace_back(static_cast<char>(t), p);
  }
  return got;
}

TEST(ConsoleFrames, WholeMessagesWhereverTheStreamIsCut) {
  // 70000 bytes do not fit a 16-bit length, and even the 4096-byte cut spreads them over at least
  // 18 pieces.
  const std::string big(70000, '\xdb');
  // The key's payload is built with its length, since its leading NUL would otherwise leave it
  // empty.
  const std::vector<std::pair<char, std::string>> want = {
      {'F', "\x1b[1;1Hhello"}, {'K', std::string("\0H", 2)}, {'A', ""}, {'O', ""}, {'F', big}, {'N', "told"}};
  std::string stream;
  for (const auto& [t, p] : want) stream += terminal::EncodeConsoleMessage(static_cast<ConsoleMessage>(t), p);
  for (size_t piece : {stream.size(), size_t{1}, size_t{3}, size_t{4096}})
    EXPECT_EQ(ReadAll(stream, piece), want) << "cut every " << piece;
}

TEST(ConsoleFrames, WindowAndStatusReadBack) {
  ConsoleReader r;
  r.Feed(terminal::EncodeWindow(300, 1000));
  // Fed before the window is taken, so the reader has to keep the second message while it hands
  // out the first.
  r.Feed(terminal::EncodeStatus({7, "JANE\tDOE", 42, "14:32"}));
  ConsoleMessage t;
  std::string p;
  ASSERT_TRUE(r.Next(t, p));
  int rows = 0, cols = 0;
  ASSERT_TRUE(terminal::DecodeWindow(p, rows, cols));
  EXPECT_EQ(rows, 300);
  EXPECT_EQ(cols, 1000);
  ASSERT_TRUE(r.Next(t, p));
  terminal::ConsoleStatus s;
  ASSERT_TRUE(terminal::DecodeStatus(p, s));
  EXPECT_EQ(s.node, 7);
  // Status fields are separated by tabs. Kept as a tab, this one would put DOE where the minutes
  // are read, so it comes back as a space.
  EXPECT_EQ(s.caller, "JANE DOE") << "a tab in the name cannot shift the fields";
  EXPECT_EQ(s.minutesLeft, 42);
  EXPECT_EQ(s.since, "14:32");
  EXPECT_EQ(s.bbs, "");
  // Four fields as expected, but the minutes are not a number.
  EXPECT_FALSE(terminal::DecodeStatus("7\tx\tmany\t14:32", s));
  EXPECT_FALSE(terminal::DecodeWindow("abc", rows, cols));
}

TEST(ConsoleFrames, AServerCallersStatusCarriesTheBbs) {
  ConsoleReader r;
  r.Feed(terminal::EncodeStatus({3, "JANE", 42, "14:32", "HA\tRB"}));
  ConsoleMessage t;
  std::string p;
  ASSERT_TRUE(r.Next(t, p));
  terminal::ConsoleStatus s;
  ASSERT_TRUE(terminal::DecodeStatus(p, s));
  EXPECT_EQ(s.since, "14:32");
  EXPECT_EQ(s.bbs, "HA RB") << "a tab in the tag cannot add a field";
}

TEST(ConsoleFrames, ABrokenStreamStaysBroken) {
  struct Case {
    const char* name;
    std::string stream;
  };
  // The explicit 5 keeps the NULs after Z. The second stream announces a huge payload and brings
  // none of it.
  const Case cases[] = {
      {"unknown type", std::string("Z\0\0\0\0", 5)},
      {"too long", std::string("F\xff\xff\xff\x7f", 5)},
  };
  for (const Case& c : cases) {
    ConsoleReader r;
    r.Feed(c.stream);
    ConsoleMessage t;
    std::string p;
    EXPECT_FALSE(r.Next(t, p)) << c.name;
    // Next also returns false for a message still incomplete; Broken is what tells the two apart.
    EXPECT_TRUE(r.Broken()) << c.name;
    r.Feed(terminal::EncodeConsoleMessage(ConsoleMessage::kAttach, ""));
    EXPECT_FALSE(r.Next(t, p)) << c.name;
  }
}

TEST(ConsoleFrames, VersionReadBack) {
  ConsoleReader r;
  r.Feed(terminal::EncodeVersion());
  ConsoleMessage t;
  std::string p;
  ASSERT_TRUE(r.Next(t, p));
  EXPECT_EQ(t, ConsoleMessage::kVersion);
  EXPECT_EQ(terminal::DecodeVersion(p), terminal::kConsoleProtocol);
  // -1 stands for no readable number, so a negative number and trailing text give it too.
  for (const char* bad : {"", "x", "-2", "2x"}) EXPECT_EQ(terminal::DecodeVersion(bad), -1) << bad;
}

// Each side names the end to upgrade: the one with the lower number.
struct MismatchCase {
  const char* name;
  int theirs;
  std::string said;  // empty: no mismatch
};

class ConsoleVersionMismatch : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(ConsoleVersionMismatch, NamesTheEndToUpgrade) {
  EXPECT_EQ(terminal::VersionMismatch(GetParam().theirs, "trakka-console", "the node"), GetParam().said);
}

// Built from the constant, so the expected texts follow when the protocol number is raised.
const std::string kOurs = std::to_string(terminal::kConsoleProtocol);

// The peer at 1 counts as older only while kConsoleProtocol is above 1. The names become test
// names, which gtest wants unique and without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Peers, ConsoleVersionMismatch,
    ::testing::Values(MismatchCase{"same", terminal::kConsoleProtocol, ""},
                      MismatchCase{"newer_peer", terminal::kConsoleProtocol + 1,
                                   "the node speaks console protocol " +
                                       std::to_string(terminal::kConsoleProtocol + 1) + ", trakka-console only " +
                                       kOurs + ": upgrade trakka-console."},
                      MismatchCase{"older_peer", 1,
                                   "the node speaks an older console protocol (1), trakka-console " + kOurs +
                                       ": upgrade the node."},
                      MismatchCase{"peer_from_before_versions", -1,
                                   "the node speaks an older console protocol (from before versions), "
                                   "trakka-console " + kOurs + ": upgrade the node."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
