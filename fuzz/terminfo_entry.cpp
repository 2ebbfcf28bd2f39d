// Arbitrary bytes as a compiled terminfo entry: an entry is read whole or
// refused, every string it gives is within what came, and reading the same
// bytes again gives the same answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/terminfo_entry.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using terminal::TerminfoEntry;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<TerminfoEntry> entry = TerminfoEntry::Parse(bytes);
  const std::optional<TerminfoEntry> again = TerminfoEntry::Parse(bytes);
  Check(entry.has_value() == again.has_value());
  if (!entry) return 0;
  Check(entry->Names().size() <= size);
  Check(entry->SetsUpATerminal() == again->SetsUpATerminal());
  for (std::string_view name : TerminfoEntry::KnownStrings()) {
    const std::optional<std::string> s = entry->String(name);
    Check(s == again->String(name));
    if (s) Check(s->size() < size && s->find('\0') == std::string::npos);
  }
  return 0;
}
