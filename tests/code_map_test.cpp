// docs/CODE-MAP.md stays true: every file of the source folders is named in
// it (a header and its implementation together as `dir/name.{h,cpp}`), and
// every file it names is there. A file added without its line, or removed
// with its line left, fails here with the line to add or remove.
#include <cctype>
#include <filesystem>
#include <fstream>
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

// A name in backticks that is a file's path: a folder, a slash, a last part
// with a dot; only the characters of the tree's names (a glob is not one).
bool LooksLikeAPath(const std::string& s) {
  const size_t slash = s.rfind('/');
  if (slash == std::string::npos || slash == 0 || s.find('.', slash) == std::string::npos) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::string("/._-{},").find(c) == std::string::npos)
      return false;
  return true;
}

TEST(CodeMap, NamesOnlyFilesThatExist) {
  const std::string map = Map();
  for (size_t open = map.find('`'); open != std::string::npos; open = map.find('`', open)) {
    const size_t close = map.find('`', open + 1);
    if (close == std::string::npos) break;
    const std::string named = map.substr(open + 1, close - open - 1);
    open = close + 1;
    if (!LooksLikeAPath(named)) continue;
    std::vector<std::string> files = {named};
    const size_t pair = named.find(".{h,cpp}");
    if (pair != std::string::npos) files = {named.substr(0, pair) + ".h", named.substr(0, pair) + ".cpp"};
    for (const std::string& f : files)
      EXPECT_TRUE(fs::exists(kSource / f)) << "docs/CODE-MAP.md names " << f << ", which is not there";
  }
}

}  // namespace
