// The direction of calls, read from the source tree: game -> door ->
// platform -> terminal. The door and the game (main.cpp aside, which makes
// the Linux services) include of platform/ only the service interfaces
// (headers with no implementation beside them) and the pieces the door
// calls by name (JAMBIX_PLATFORM_DOOR_NAMES, the build's list); no folder
// includes one above it; only platform/ includes the OS's headers.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = TRAKKA_SOURCE_DIR;

std::set<std::string> DoorNames() {
  std::istringstream in(JAMBIX_PLATFORM_DOOR_NAMES);
  std::set<std::string> names;
  for (std::string name; in >> name;) names.insert(name);
  return names;
}

// What a file includes: the text between the quotes or angle brackets of
// each #include line.
std::vector<std::string> Includes(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> found;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#include ", 0) != 0) continue;
    const size_t open = line.find_first_of("\"<");
    const size_t close = line.find_first_of("\">", open + 1);
    if (open != std::string::npos && close != std::string::npos) found.push_back(line.substr(open + 1, close - open - 1));
  }
  return found;
}

std::vector<fs::path> Sources(const std::string& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(kSource / folder)) {
    const std::string ext = e.path().extension().string();
    if (ext == ".cpp" || ext == ".h") files.push_back(e.path());
  }
  return files;
}

// A platform header the door may use: an interface (no .cpp of its own) or
// one of the build's door-side pieces.
bool DoorMayUse(const std::string& include) {
  static const std::set<std::string> names = DoorNames();
  const fs::path p = include;
  const std::string stem = p.stem().string();
  return !fs::exists(kSource / "platform" / (stem + ".cpp")) || names.count(stem) != 0;
}

bool IsOsHeader(const std::string& include) {
  static const std::set<std::string> os = {"termios.h", "sys/ioctl.h", "poll.h", "fcntl.h", "unistd.h",
                                           "sys/socket.h", "pty.h", "signal.h", "sys/stat.h", "dirent.h"};
  return os.count(include) != 0;
}

struct LayerCase {
  const char* folder;
  std::vector<std::string> above;  // folders this one may not include
  bool platformRestricted;        // only the door-side platform headers
  bool osAllowed;
};

void PrintTo(const LayerCase& c, std::ostream* os) { *os << testing_support::CaseName(c.folder); }

class Layers : public ::testing::TestWithParam<LayerCase> {};

TEST_P(Layers, IncludeOnlyWhatTheirLayerMayUse) {
  const LayerCase& c = GetParam();
  for (const fs::path& file : Sources(c.folder)) {
    const bool program = file.filename() == "main.cpp";
    for (const std::string& inc : Includes(file)) {
      const std::string where = fs::relative(file, kSource).string() + " includes " + inc;
      for (const std::string& folder : c.above) EXPECT_NE(inc.rfind(folder + "/", 0), 0u) << where;
      if (c.platformRestricted && !program && inc.rfind("platform/", 0) == 0) {
        EXPECT_TRUE(DoorMayUse(inc)) << where << ", a Linux implementation";
      }
      if (!c.osAllowed) {
        EXPECT_FALSE(IsOsHeader(inc)) << where << ", an OS header outside platform/";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, Layers,
                         ::testing::Values(LayerCase{"terminal", {"platform", "door", "game"}, false, false},
                                           LayerCase{"platform", {"door", "game"}, false, true},
                                           LayerCase{"door", {"game"}, true, false},
                                           LayerCase{"game", {}, true, false}),
                         ::testing::PrintToStringParamName());

// The rule itself: a Linux class is refused, an interface and a door-side
// piece are taken.
TEST(LayerRule, TellsALinuxClassFromAnInterface) {
  EXPECT_FALSE(DoorMayUse("platform/linux_serial.h"));
  EXPECT_FALSE(DoorMayUse("platform/console_server.h"));
  EXPECT_TRUE(DoorMayUse("platform/serial_line.h"));
  EXPECT_TRUE(DoorMayUse("platform/file_reading.h"));
}

}  // namespace
