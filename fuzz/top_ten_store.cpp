// Arbitrary bytes as a score store: reading never fails except with Overflow
// (a score no float64 holds); a merged table is written as exactly eleven
// store lines and at least fourteen bulletin lines; and a store the door
// wrote reads back as the table it wrote, so every later rewrite is the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "door/top_ten_store.h"
#include "platform/run_time_error.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Lines as the files layer splits them: CR LF, LF or a lone CR.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0, i = 0;
  while (i < bytes.size()) {
    char c = bytes[i++];
    if (c != '\r' && c != '\n') continue;
    lines.push_back(bytes.substr(start, i - 1 - start));
    if (c == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
    start = i;
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

size_t CountCrLf(const std::string& text) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  // The first eight bytes are the score, the next one splits the rest into
  // the caller's name and the store.
  double score;
  std::memcpy(&score, data, sizeof score);
  if (!(score > -1e300 && score < 1e300)) return 0;  // the game's balance is finite
  std::string rest(reinterpret_cast<const char*>(data + 9), size - 9);
  size_t split = data[8] < rest.size() ? data[8] : rest.size();
  std::string caller = door::TopTenCallerName(rest.substr(0, split));
  std::string bytes = rest.substr(split);

  door::TopTenStore store;
  try {
    store = door::ParseTopTenStore(SplitLines(bytes));
  } catch (const platform::RunTimeError& e) {
    Check(e.number == platform::err::kOverflow);
    return 0;
  }
  Check(caller.find_first_of("\r\n") == std::string::npos);
  door::MergeTopTenScore(store.table, score, caller);
  (void)door::ColourBulletinName(store.header);

  door::TopTenFiles files = door::FormatTopTenFiles(store, "Trakka", "12-21-1990", "16:08");
  Check(CountCrLf(files.store) == 11);
  Check(SplitLines(files.store).size() == 11);
  Check(CountCrLf(files.plain) >= 14 && CountCrLf(files.colour) == 14);

  door::TopTenStore again = door::ParseTopTenStore(SplitLines(files.store));
  Check(again.header == store.header);
  for (size_t k = 0; k < store.table.size(); ++k) Check(again.table[k].Name == store.table[k].Name);
  door::TopTenFiles rewritten = door::FormatTopTenFiles(again, "Trakka", "12-21-1990", "16:08");
  door::TopTenStore third = door::ParseTopTenStore(SplitLines(rewritten.store));
  Check(third.header == again.header);
  for (size_t k = 0; k < store.table.size(); ++k) {
    Check(third.table[k].Name == again.table[k].Name);
    Check(third.table[k].Score == again.table[k].Score);
  }
  Check(rewritten.store == door::FormatTopTenFiles(third, "Trakka", "12-21-1990", "16:08").store);
  return 0;
}
