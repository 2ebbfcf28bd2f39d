// What a caller's ANSI terminal shows, judged by libvterm (a terminal model
// nobody here wrote). The door's code page 437 bytes are turned into UTF-8
// first, keeping the control bytes a terminal acts on (ESC, CR, LF, BEL,
// NUL, BS, FF); rows and columns are 1-based like the door's.
#pragma once

#include <string>
#include <string_view>

#include "terminal/cp437.h"

struct VTerm;
struct VTermScreen;

namespace testing_support {

// Code page 437 bytes as UTF-8, control bytes kept, sequences untouched.
std::string Cp437StreamToUtf8(std::string_view bytes);

struct CallerCell {
  std::string glyph;  // UTF-8, a blank for an empty cell
  int fg = 7, bg = 0;  // palette index 0-15 (bold lifts 0-7 to 8-15) / 0-7
  bool bold = false, blink = false;
};

class CallerScreen {
 public:
  CallerScreen(int rows = 25, int cols = 80);
  ~CallerScreen();
  CallerScreen(const CallerScreen&) = delete;
  CallerScreen& operator=(const CallerScreen&) = delete;

  // Feeds bytes as the door sent them (code page 437).
  void Feed(std::string_view cp437);
  // Feeds bytes that are already UTF-8 (or, with UTF-8 off, bytes as they are).
  void FeedUtf8(std::string_view utf8);
  // A terminal that decodes UTF-8 (the default) or shows each byte as a
  // character; resets the terminal.
  void SetUtf8(bool on);
  // What the terminal answered (e.g. to ESC[6n), taken and cleared.
  std::string TakeAnswer();

  CallerCell Cell(int row, int col) const;
  // The row's glyphs as UTF-8, trailing blanks removed.
  std::string Row(int row) const;
  // Glyphs of cells [col, col+len) as UTF-8.
  std::string Text(int row, int col, int len) const;
  int CursorRow() const;
  int CursorCol() const;
  // True when the text appears anywhere on the screen.
  bool Shows(const std::string& utf8) const;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  std::string answer_;
  terminal::Cp437Utf8Stream stream_;  // a sequence may span feeds
  int rows_, cols_;
};

}  // namespace testing_support
