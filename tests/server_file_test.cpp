// The door server's file and who it lets in: a table of files (what each
// setting gives, the first wrong line's message), a table of address ranges,
// and a table of handshakes judged against one file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/server_admission.h"
#include "door/server_file.h"

namespace {

using door::ParseServerFile;
using door::ServerFile;

const std::vector<std::string> kBase = {"bbs_name = Harbour Games", "sysop = Sam Sysop", "system = HARB s3cret"};

std::vector<std::string> With(std::vector<std::string> extra) {
  std::vector<std::string> lines = kBase;
  lines.insert(lines.end(), extra.begin(), extra.end());
  return lines;
}

// The name becomes part of the test's name, so it takes letters, digits and underscores and must
// not repeat within the table.
struct FileCase {
  const char* name;
  std::vector<std::string> lines;
  std::string error;  // empty: read
};

class ServerFileLines : public ::testing::TestWithParam<FileCase> {};

TEST_P(ServerFileLines, ReadOrTheFirstWrongLine) {
  const FileCase& c = GetParam();
  const door::ServerFileResult r = ParseServerFile(c.lines);
  EXPECT_EQ(r.error, c.error);
  // A result holds a file exactly when it has no error, so a caller can test either one.
  EXPECT_EQ(r.file.has_value(), c.error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, ServerFileLines,
    ::testing::Values(
        FileCase{"smallest", kBase, ""},
        FileCase{"comments_blanks_tabs_and_crs", {"# a server", "", "\tbbs_name\t=\tX\r", "  # indented", "sysop = A B",
                                                  "system = T1 -"}, ""},
        FileCase{"every_setting", With({"nodes = 3-40", "minutes = 30", "charset = utf-8", "allow = 10.0.0.0/8",
                                        "allow = ::1", "system = OTHER -"}), ""},
        FileCase{"not_name_value", With({"nodes 1-32"}), "line 4: 'nodes 1-32' is not 'name = value'"},
        FileCase{"no_value", With({"minutes ="}), "line 4: 'minutes' has no value"},
        FileCase{"unknown_setting", With({"node = 1"}), "line 4: unknown setting 'node'"},
        FileCase{"nodes_backwards", With({"nodes = 9-2"}),
                 "line 4: nodes '9-2' is not FIRST-LAST, node numbers from 1 to 32767"},
        FileCase{"nodes_zero", With({"nodes = 0-4"}),
                 "line 4: nodes '0-4' is not FIRST-LAST, node numbers from 1 to 32767"},
        FileCase{"minutes_too_many", With({"minutes = 2000"}), "line 4: minutes '2000' is not a number from 1 to 1440"},
        FileCase{"charset_unknown", With({"charset = latin1"}),
                 "line 4: character set 'latin1' is not one of cp437, utf-8, auto"},
        FileCase{"sysop_one_name", {"bbs_name = X", "sysop = Sam"}, "line 2: sysop needs a first and a last name"},
        FileCase{"system_without_secret", With({"system = LONE"}), "line 4: system needs a tag and a secret (or -)"},
        FileCase{"tag_too_long", With({"system = ABCDEFGHI x"}), "line 4: tag 'ABCDEFGHI' is not 1 to 8 letters and digits"},
        FileCase{"tag_not_alphanumeric", With({"system = A-B x"}), "line 4: tag 'A-B' is not 1 to 8 letters and digits"},
        FileCase{"tag_twice_any_case", With({"system = harb other"}), "line 4: tag 'harb' is named twice"},
        FileCase{"allow_not_an_address", With({"allow = localhost"}), "line 4: allow 'localhost' is not ADDRESS or ADDRESS/BITS"},
        FileCase{"allow_bits_too_many", With({"allow = 10.0.0.0/33"}),
                 "line 4: allow '10.0.0.0/33' is not ADDRESS or ADDRESS/BITS"},
        FileCase{"no_bbs_name", {"sysop = A B", "system = T x"}, "no bbs_name line"},
        FileCase{"no_system", {"bbs_name = X", "sysop = A B"}, "no system line: no BBS could reach the door"}),
    [](const auto& info) { return std::string(info.param.name); });

// A second sysop line replaces the one in kBase, while a second system line is added after HARB.
// The name splits at its first space, so "Mary Ann Sysop" gives "Mary" and "Ann Sysop". The
// character set is accepted in capitals.
TEST(ServerFileValues, EachSettingReachesItsField) {
  const door::ServerFileResult r = ParseServerFile(
      With({"nodes = 3-40", "minutes = 30", "charset = CP437", "sysop = Mary Ann Sysop", "system = OTHER -"}));
  // Stops here on a failed read, since the next line dereferences the optional.
  ASSERT_TRUE(r.file) << r.error;
  const ServerFile& f = *r.file;
  EXPECT_EQ(f.bbsName, "Harbour Games");
  EXPECT_EQ(f.sysopFirstName, "Mary");
  EXPECT_EQ(f.sysopLastName, "Ann Sysop");
  EXPECT_EQ(f.firstNode, 3);
  EXPECT_EQ(f.lastNode, 40);
  EXPECT_EQ(f.minutes, 30);
  EXPECT_EQ(f.charset, 0);
  ASSERT_EQ(f.systems.size(), 2u);
  // Compares addresses, not contents: System finds the tag in any case and returns a pointer into
  // the file's own list, so the pointer is good only while that list lives unchanged.
  EXPECT_EQ(f.System("other"), &f.systems[1]);
  EXPECT_TRUE(f.systems[1].ByAddress());
  EXPECT_FALSE(f.systems[0].ByAddress());
}

// The charset left out gives 2, not the 0 that CP437 gives, so an absent line is not taken for
// code page 437.
TEST(ServerFileValues, DefaultsWhenLeftOut) {
  const ServerFile f = *ParseServerFile(kBase).file;
  EXPECT_EQ(f.firstNode, 1);
  EXPECT_EQ(f.lastNode, 32);
  EXPECT_EQ(f.minutes, 60);
  EXPECT_EQ(f.charset, 2);
}

// The ranges are written bare; the test puts "allow = " before each.
struct AllowCase {
  const char* name;
  std::vector<std::string> allow;  // empty: the default
  std::string address;
  bool allowed;
};

class ServerAllow : public ::testing::TestWithParam<AllowCase> {};

TEST_P(ServerAllow, SourceAddress) {
  const AllowCase& c = GetParam();
  std::vector<std::string> extra;
  for (const std::string& a : c.allow) extra.push_back("allow = " + a);
  // Dereferenced without a check, so each case's ranges must be ones that parse.
  const ServerFile f = *ParseServerFile(With(extra)).file;
  EXPECT_EQ(f.Allows(c.address), c.allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ServerAllow,
    ::testing::Values(AllowCase{"default_loopback_v4", {}, "127.0.0.1", true},
                      AllowCase{"default_loopback_other_127", {}, "127.4.5.6", true},
                      AllowCase{"default_loopback_v6", {}, "::1", true},
                      AllowCase{"default_mapped_loopback", {}, "::ffff:127.0.0.1", true},
                      AllowCase{"default_refuses_lan", {}, "192.168.1.5", false},
                      AllowCase{"given_list_replaces_default", {"192.168.1.0/24"}, "127.0.0.1", false},
                      AllowCase{"in_the_range", {"192.168.1.0/24"}, "192.168.1.77", true},
                      AllowCase{"just_outside", {"192.168.1.0/24"}, "192.168.2.1", false},
                      AllowCase{"odd_prefix", {"10.0.0.0/9"}, "10.127.255.255", true},
                      AllowCase{"odd_prefix_outside", {"10.0.0.0/9"}, "10.128.0.0", false},
                      AllowCase{"one_host", {"203.0.113.9"}, "203.0.113.9", true},
                      AllowCase{"one_host_not_neighbour", {"203.0.113.9"}, "203.0.113.8", false},
                      AllowCase{"mapped_caller_v4_range", {"203.0.113.0/24"}, "::ffff:203.0.113.1", true},
                      AllowCase{"v6_range", {"2001:db8::/32"}, "2001:db8:1::5", true},
                      AllowCase{"v6_range_outside", {"2001:db8::/32"}, "2001:db9::1", false},
                      AllowCase{"everyone_v4", {"0.0.0.0/0"}, "198.51.100.3", true},
                      AllowCase{"v4_range_not_v6", {"0.0.0.0/0"}, "2001:db8::1", false},
                      AllowCase{"not_an_address", {}, "nowhere", false},
                      AllowCase{"no_address_is_a_local_program", {}, "", true},
                      AllowCase{"no_address_outside_a_given_list", {"192.168.1.0/24"}, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The client field carries the secret and the server field "[TAG]name"; the standard form has no
// tag in brackets.
struct AdmitCase {
  const char* name;
  std::string client, server, address;
  bool admitted;
  std::string tag, callerName;  // when admitted
};

class ServerAdmission : public ::testing::TestWithParam<AdmitCase> {};

TEST_P(ServerAdmission, WhoIsLetIn) {
  const AdmitCase& c = GetParam();
  // OPEN takes callers by address, and SIS2 has a different secret from HARB, so a secret valid
  // for one system can be tried against another.
  const ServerFile f = *ParseServerFile(With({"system = OPEN -", "system = SIS2 other"})).file;
  const door::ServerCaller got = door::AdmitCaller(f, {c.client, c.server, "ansi/38400"}, c.address);
  EXPECT_EQ(got.admitted, c.admitted) << got.reason;
  // A refusal must give a reason, and its tag and name are not looked at.
  if (!c.admitted) {
    EXPECT_FALSE(got.reason.empty());
    return;
  }
  // The tag comes back as the file spells it, so "[harb]Jane" gives HARB.
  EXPECT_EQ(got.tag, c.tag);
  EXPECT_EQ(got.name, c.callerName);
}

// Tags match in any case but secrets do not: "s3creT" is refused. A caller without a tag goes to
// OPEN, though only from an allowed address. Control bytes leave no blank at either end of the
// name, so ESC, "[2JJo" and a carriage return give "[2JJo"; sixty letters are cut to forty.
INSTANTIATE_TEST_SUITE_P(
    Handshakes, ServerAdmission,
    ::testing::Values(
        AdmitCase{"door_server_form", "s3cret", "[HARB]Jane Doe", "127.0.0.1", true, "HARB", "Jane Doe"},
        AdmitCase{"tag_in_other_case", "s3cret", "[harb]Jane", "127.0.0.1", true, "HARB", "Jane"},
        AdmitCase{"second_system_own_secret", "other", "[SIS2]Jane", "127.0.0.1", true, "SIS2", "Jane"},
        AdmitCase{"wrong_secret", "s3creT", "[HARB]Jane", "127.0.0.1", false, "", ""},
        AdmitCase{"secret_of_another_system", "other", "[HARB]Jane", "127.0.0.1", false, "", ""},
        AdmitCase{"secret_with_more_after_it", "s3cret!", "[HARB]Jane", "127.0.0.1", false, "", ""},
        AdmitCase{"empty_secret", "", "[HARB]Jane", "127.0.0.1", false, "", ""},
        AdmitCase{"unknown_tag", "s3cret", "[NOPE]Jane", "127.0.0.1", false, "", ""},
        AdmitCase{"tag_never_closed", "s3cret", "[HARBJane", "127.0.0.1", false, "", ""},
        AdmitCase{"address_not_allowed", "s3cret", "[HARB]Jane", "192.0.2.1", false, "", ""},
        AdmitCase{"by_address_system_any_client", "whatever", "[OPEN]Bob", "127.0.0.1", true, "OPEN", "Bob"},
        AdmitCase{"standard_form_goes_to_open_system", "bob", "bob", "127.0.0.1", true, "OPEN", "bob"},
        AdmitCase{"standard_form_still_needs_the_address", "bob", "bob", "192.0.2.1", false, "", ""},
        AdmitCase{"no_name", "s3cret", "[HARB]", "127.0.0.1", false, "", ""},
        AdmitCase{"name_controls_blanked", "s3cret", "[HARB]\x1b[2JJo\r", "127.0.0.1", true, "HARB", "[2JJo"},
        AdmitCase{"name_cut_at_forty", "s3cret", "[HARB]" + std::string(60, 'n'), "127.0.0.1", true, "HARB",
                  std::string(40, 'n')}),
    [](const auto& info) { return std::string(info.param.name); });

// The same bob handshake is admitted in the table above, where the file has OPEN; here only HARB
// exists, and it wants its secret.
TEST(ServerAdmissionStandardForm, RefusedWhereNoSystemIsKnownByAddress) {
  const ServerFile f = *ParseServerFile(kBase).file;
  EXPECT_FALSE(door::AdmitCaller(f, {"bob", "bob", "xterm"}, "127.0.0.1").admitted);
}

TEST(ServerSecrets, EqualOnlyWhenEveryByteAndTheLengthAre) {
  EXPECT_TRUE(door::SameSecret("abc", "abc"));
  EXPECT_TRUE(door::SameSecret("", ""));
  EXPECT_FALSE(door::SameSecret("abc", "abd"));
  EXPECT_FALSE(door::SameSecret("abc", "ab"));
  EXPECT_FALSE(door::SameSecret("ab", "abc"));
  // The explicit length 2 keeps the zero byte in the string; without it the conversion would stop
  // there and compare "a" with "a".
  EXPECT_FALSE(door::SameSecret(std::string("a\0", 2), "a"));
}

}  // namespace

namespace {

// Reads the sample from the source tree, so an edit there that drops LOCAL, gives it a secret or
// changes the last node fails here.
TEST(ServerFileOnDisk, TheShippedSampleReads) {
  const door::ServerFileResult r = door::LoadServerFile(std::string(TRAKKA_SOURCE_DIR) + "/examples/server/server.conf");
  ASSERT_TRUE(r.file) << r.error;
  EXPECT_EQ(r.file->lastNode, 32);
  // Must hold before the next line follows the pointer.
  ASSERT_NE(r.file->System("LOCAL"), nullptr);
  EXPECT_TRUE(r.file->System("LOCAL")->ByAddress());
}

TEST(ServerFileOnDisk, AFileThatCannotBeReadSaysWhy) {
  const door::ServerFileResult r = door::LoadServerFile("/nonexistent/server.conf");
  EXPECT_FALSE(r.file);
  EXPECT_EQ(r.error, "cannot read it: Path not found");
}

}  // namespace
