// ANSI music as BBS terminals play it: ESC [ M (no parameters) opens it, its
// notes are printable ASCII, SO ends it; any other byte ends it too and is
// taken as it comes, so a broken music string loses little text.
#pragma once

#include <cstddef>
#include <string_view>

#include "terminal/escape_parser.h"

namespace terminal {

inline bool OpensMusic(const EscapeSequence& csi) {
  return csi.final == 'M' && csi.paramCount == 0 && csi.marker == 0 && !csi.intermediate;
}

// How many bytes at the start of a text run are notes (the SO included);
// music stays open when the whole run was notes.
inline size_t MusicNotes(std::string_view run, bool& open) {
  for (size_t i = 0; i < run.size(); ++i) {
    const auto b = static_cast<unsigned char>(run[i]);
    if (b == 0x0E) {
      open = false;
      return i + 1;
    }
    if (b < 0x20 || b > 0x7E) {
      open = false;
      return i;
    }
  }
  return run.size();
}

}  // namespace terminal
