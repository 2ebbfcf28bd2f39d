// The door's command line as a table: the one-argument form kept byte for
// byte, every option in each of its spellings, and the wrong ones with the
// message the sysop gets.
#include <gtest/gtest.h>

#include "door/command_line.h"

namespace {

using Action = door::CommandLine::Action;

struct Case {
  const char* label;
  std::vector<std::string> args;
  Action action;
  std::string config, drop;
  int node, charset;
  std::string error;  // kError: the whole message
  std::string server = "";
  bool local = false;
  std::string connect = "";
};

class CommandLineTable : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTable, Parsed) {
  const Case& c = GetParam();
  const door::CommandLine got = door::ParseCommandLine(c.args);
  EXPECT_EQ(got.action, c.action);
  EXPECT_EQ(got.error, c.error);
  if (c.action != Action::kRun) return;
  EXPECT_EQ(got.configPath, c.config);
  EXPECT_EQ(got.dropFile, c.drop);
  EXPECT_EQ(got.node, c.node);
  EXPECT_EQ(got.charset, c.charset);
  EXPECT_EQ(got.serverFile, c.server);
  EXPECT_EQ(got.local, c.local);
  EXPECT_EQ(got.connect, c.connect);
}

const Action kRun = Action::kRun, kErr = Action::kError;

INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLineTable,
    ::testing::Values(
        // The one-argument form: the whole text, trimmed, blanks inside kept.
        Case{"PlainPath", {"trakka.cfg"}, kRun, "trakka.cfg", "", 0, 0, ""},
        Case{"PlainPathWithBlanks", {" /bbs/node", "1/trakka.cfg  "}, kRun, "/bbs/node 1/trakka.cfg", "", 0, 0, ""},
        Case{"PlainTextEndingInOptions", {"node.cfg", "-N", "2"}, kRun, "node.cfg -N 2", "", 0, 0, ""},
        Case{"Nothing", {}, kRun, "", "", 0, 0, ""},
        Case{"BlanksOnly", {"  ", ""}, kRun, "", "", 0, 0, ""},
        // Options.
        Case{"DropFileAndConfig", {"-D", "/bbs/node1/door32.sys", "trakka.cfg"}, kRun, "trakka.cfg",
             "/bbs/node1/door32.sys", 0, 0, ""},
        Case{"ConfigFirst", {"-N", "4", "trakka.cfg", "-D", "d.sys"}, kRun, "trakka.cfg", "d.sys", 4, 0, ""},
        Case{"AttachedValues", {"-Dd.sys", "-N12", "--charset=UTF-8", "c"}, kRun, "c", "d.sys", 12, 1, ""},
        Case{"LongNames", {"--dropfile", "d.sys", "--node=7", "--charset", "auto", "c"}, kRun, "c", "d.sys", 7,
             2, ""},
        Case{"DropFileWithBlanks", {"-D", "/bbs/node 1/DOOR.SYS", "c"}, kRun, "c", "/bbs/node 1/DOOR.SYS", 0,
             0, ""},
        Case{"Charsets", {"--charset", "utf8", "--charset", "cp437", "c"}, kRun, "c", "", 0, 0, ""},
        Case{"LeadingBlankArgument", {"", "--charset=auto", "c"}, kRun, "c", "", 0, 2, ""},
        Case{"DoubleDashThenPath", {"-N", "1", "--", "-odd.cfg"}, kRun, "-odd.cfg", "", 1, 0, ""},
        Case{"NodeLimit", {"-N", "32767", "c"}, kRun, "c", "", 32767, 0, ""},
        // The door server: its file says the rest.
        Case{"Server", {"--server", "/srv/trakka/server.conf"}, kRun, "", "", 0, 0, "", "/srv/trakka/server.conf"},
        Case{"ServerAttached", {"--server=s.conf"}, kRun, "", "", 0, 0, "", "s.conf"},
        Case{"ServerWithConfig", {"--server", "s.conf", "c"}, kErr, "", "", 0, 0,
             "--server takes no configuration file, -D, -N, --charset, --local or --connect"},
        Case{"ServerWithDefaultCharset", {"--charset", "cp437", "--server", "s.conf"}, kErr, "", "", 0, 0,
             "--server takes no configuration file, -D, -N, --charset, --local or --connect"},
        Case{"ServerWithNode", {"-N", "2", "--server", "s.conf"}, kErr, "", "", 0, 0,
             "--server takes no configuration file, -D, -N, --charset, --local or --connect"},
        Case{"Connect", {"--connect", "127.0.0.1:5000", "c"}, kRun, "c", "", 0, 0, "", "", false, "127.0.0.1:5000"},
        Case{"ConnectV6", {"--connect=[::1]:23", "c"}, kRun, "c", "", 0, 0, "", "", false, "[::1]:23"},
        Case{"ConnectNoPort", {"--connect", "127.0.0.1", "c"}, kErr, "", "", 0, 0,
             "connect '127.0.0.1' is not ADDRESS:PORT"},
        Case{"ConnectPortTooLarge", {"--connect", "127.0.0.1:65536", "c"}, kErr, "", "", 0, 0,
             "connect '127.0.0.1:65536' is not ADDRESS:PORT"},
        Case{"ConnectNoAddress", {"--connect", ":23", "c"}, kErr, "", "", 0, 0, "connect ':23' is not ADDRESS:PORT"},
        Case{"ServerWithoutFile", {"--server"}, kErr, "", "", 0, 0, "option '--server' needs a value"},
        Case{"Local", {"--local", "-D", "door32.sys", "c"}, kRun, "c", "door32.sys", 0, 0, "", "", true},
        Case{"LocalTakesNoValue", {"--local=yes", "c"}, kErr, "", "", 0, 0, "unknown option '--local=yes'"},
        // Help and version win where they stand.
        Case{"Help", {"--help"}, Action::kHelp, "", "", 0, 0, ""},
        Case{"HelpAfterOptions", {"-N", "1", "--help", "--bogus"}, Action::kHelp, "", "", 0, 0, ""},
        Case{"Version", {"--version", "c"}, Action::kVersion, "", "", 0, 0, ""},
        // Wrong ones.
        Case{"UnknownOption", {"-x", "c"}, kErr, "", "", 0, 0, "unknown option '-x'"},
        Case{"UnknownLong", {"--nodes=2", "c"}, kErr, "", "", 0, 0, "unknown option '--nodes=2'"},
        Case{"MissingValue", {"-N", "1", "c", "-D"}, kErr, "", "", 0, 0, "option '-D' needs a value"},
        Case{"EmptyValue", {"--dropfile=", "c"}, kErr, "", "", 0, 0, "option '--dropfile' needs a value"},
        Case{"NodeZero", {"-N", "0", "c"}, kErr, "", "", 0, 0, "node '0' is not a number from 1 to 32767"},
        Case{"NodeTooLarge", {"-N32768", "c"}, kErr, "", "", 0, 0,
             "node '32768' is not a number from 1 to 32767"},
        Case{"NodeNotANumber", {"--node", "2a", "c"}, kErr, "", "", 0, 0,
             "node '2a' is not a number from 1 to 32767"},
        Case{"BadCharset", {"--charset", "latin1", "c"}, kErr, "", "", 0, 0,
             "character set 'latin1' is not one of cp437, utf-8, auto"},
        Case{"NoConfig", {"-D", "door32.sys"}, kErr, "", "", 0, 0, "no configuration file given"},
        Case{"TwoConfigs", {"-N", "1", "a.cfg", "b.cfg"}, kErr, "", "", 0, 0,
             "only one configuration file, but 'b.cfg' follows 'a.cfg'"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SplitAtBlanks, WordsWithoutEmptyOnes) {
  EXPECT_EQ(door::SplitAtBlanks("  -D  x.sys c "), (std::vector<std::string>{"-D", "x.sys", "c"}));
  EXPECT_TRUE(door::SplitAtBlanks("   ").empty());
}

}  // namespace
