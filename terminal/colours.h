// The one map between the PC's colour numbers (blue first: attribute bits)
// and ANSI's (red first: SGR 30-37 and 40-47). It swaps blue with red and
// cyan with yellow, so it is its own inverse.
#pragma once

namespace terminal {

constexpr int PcToAnsiColour(int pc) {
  constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[pc & 7];
}
constexpr int AnsiToPcColour(int ansi) { return PcToAnsiColour(ansi); }

}  // namespace terminal
