// A compiled terminfo entry read from its bytes, as tic writes it (term(5)):
// the legacy format (magic 0432, 16-bit numbers) and the extended-number one
// (magic 01036, 32-bit numbers), with the names, booleans, numbers and
// standard strings, and the extended section after them checked and skipped.
// Bytes that are not a whole, well-formed entry give no entry at all: no
// capability of a damaged or cut-off file is trusted. No I/O: the caller
// brings the file's bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

class TerminfoEntry {
 public:
  // The entry in bytes, or nothing when they are not one.
  static std::optional<TerminfoEntry> Parse(std::string_view bytes);

  // The names line: the entry's names separated by '|', its description last.
  const std::string& Names() const { return names_; }

  // The standard string capability by its terminfo name ("kcuu1"): nothing
  // when the entry lacks it or cancels it, or when the name is not one this
  // reader knows (KnownStrings).
  std::optional<std::string> String(std::string_view capability) const;

  // Whether the terminfo library sets a terminal up on this entry: it
  // declines a hardcopy terminal, and a generic type (a modem, a network)
  // unless the entry moves the cursor and clears the screen after all.
  bool SetsUpATerminal() const;

  // The string capabilities String knows: those the door reads.
  static std::vector<std::string_view> KnownStrings();

 private:
  std::optional<std::string> StringAt(size_t index) const;
  bool BooleanAt(size_t index) const;

  std::string names_;
  std::string booleans_;       // one byte each, as written
  std::vector<int> offsets_;   // into table_; -1 absent or cancelled
  std::string table_;          // every string NUL-ended
};

}  // namespace terminal
