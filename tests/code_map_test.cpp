// docs/CODE-MAP.md stays true: every file of the source folders is named in
// it (a header and its implementation together as `dir/name.{h,cpp}`), and
// every file it names is there. A file added without its line, or removed
// with its line left, fails here with the line to add or remove.
#include <filesystem>
#include <fstream>
// GCC 12 at -O1 with the sanitizers warns inside <regex>'s own std::function
// (maybe-uninitialized, in the library's code): a false positive that -Werror
// would make the sanitizer build fail on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = TRAKKA_SOURCE_DIR;
// The folders the map covers; fuzz/corpus/ is named as a folder only.
const char* const kFolders[] = {".ci", "bench", "door", "docs", "examples", "fuzz", "game",
                                "man", "platform", "scripts", "terminal", "tests", "tools"};

std::string Map() {
  std::ifstream in(kSource / "docs" / "CODE-MAP.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Skipped(const fs::path& relative) {
  const std::string s = relative.generic_string();
  if (s.rfind("fuzz/corpus/", 0) == 0) return true;
  for (const auto& part : relative)
    if (part == "__pycache__" || (part.string().size() > 1 && part.string()[0] == '.' && part != ".ci")) return true;
  return false;
}

std::vector<std::string> SourceFiles() {
  std::vector<std::string> files;
  for (const char* folder : kFolders) {
    if (!fs::exists(kSource / folder)) continue;
    for (const auto& e : fs::recursive_directory_iterator(kSource / folder)) {
      if (!e.is_regular_file()) continue;
      const fs::path relative = fs::relative(e.path(), kSource);
      if (!Skipped(relative)) files.push_back(relative.generic_string());
    }
  }
  return files;
}

// Both spellings a file may have in the map.
bool Named(const std::string& map, const std::string& file) {
  if (map.find("`" + file + "`") != std::string::npos) return true;
  const size_t dot = file.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : file.substr(dot);
  if (ext != ".h" && ext != ".cpp") return false;
  return map.find("`" + file.substr(0, dot) + ".{h,cpp}`") != std::string::npos;
}

TEST(CodeMap, NamesEveryFile) {
  const std::string map = Map();
  ASSERT_FALSE(map.empty()) << "docs/CODE-MAP.md is missing";
  for (const std::string& file : SourceFiles())
    EXPECT_TRUE(Named(map, file)) << "docs/CODE-MAP.md has no line for " << file << ": add `" << file
                                  << "` (or `dir/name.{h,cpp}` for a pair) with what it holds";
}

TEST(CodeMap, NamesOnlyFilesThatExist) {
  const std::string map = Map();
  // A path in backticks: a folder, a slash, a name with a dot.
  const std::regex path(R"(`([A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*/[A-Za-z0-9_-]+\.[A-Za-z0-9{},.]+)`)");
  for (auto it = std::sregex_iterator(map.begin(), map.end(), path); it != std::sregex_iterator(); ++it) {
    const std::string named = (*it)[1];
    std::vector<std::string> files = {named};
    const size_t pair = named.find(".{h,cpp}");
    if (pair != std::string::npos) files = {named.substr(0, pair) + ".h", named.substr(0, pair) + ".cpp"};
    for (const std::string& f : files)
      EXPECT_TRUE(fs::exists(kSource / f)) << "docs/CODE-MAP.md names " << f << ", which is not there";
  }
}

}  // namespace
