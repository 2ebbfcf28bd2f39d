#include "tests/support/caller_screen.h"

#include <vterm.h>

#include "terminal/cp437.h"

namespace testing_support {

std::string Cp437StreamToUtf8(std::string_view bytes) {
  terminal::Cp437Utf8Stream stream;
  return stream.Convert(bytes);
}

namespace {
void OnOutput(const char* s, size_t len, void* user) {
  static_cast<std::string*>(user)->append(s, len);
}
}  // namespace

CallerScreen::CallerScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, OnOutput, &answer_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

CallerScreen::~CallerScreen() { vterm_free(vt_); }

void CallerScreen::Feed(std::string_view cp437) { FeedUtf8(stream_.Convert(cp437)); }

void CallerScreen::FeedUtf8(std::string_view utf8) {
  // A form feed clears the screen on a BBS terminal; libvterm treats it as a line feed.
  std::string s;
  for (char c : utf8) {
    if (c == '\f') s += "\x1b[2J\x1b[H";
    else s += c;
  }
  vterm_input_write(vt_, s.data(), s.size());
}

void CallerScreen::SetUtf8(bool on) {
  vterm_set_utf8(vt_, on ? 1 : 0);
  vterm_screen_reset(screen_, 1);  // the state takes the decoding at a reset
}

std::string CallerScreen::TakeAnswer() {
  std::string a;
  a.swap(answer_);
  return a;
}

CallerCell CallerScreen::Cell(int row, int col) const {
  VTermScreenCell cell{};
  VTermPos pos{row - 1, col - 1};
  CallerCell out;
  if (!vterm_screen_get_cell(screen_, pos, &cell)) return out;
  out.glyph.clear();
  if (cell.chars[0] == 0) out.glyph.push_back(' ');
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
    terminal::AppendUtf8(out.glyph, cell.chars[i]);
  out.bold = cell.attrs.bold;
  out.blink = cell.attrs.blink;
  out.fg = VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : 7;
  out.bg = VTERM_COLOR_IS_INDEXED(&cell.bg) ? cell.bg.indexed.idx : 0;
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) out.fg = 7;
  if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) out.bg = 0;
  if (out.bold && out.fg < 8) out.fg += 8;
  return out;
}

std::string CallerScreen::Text(int row, int col, int len) const {
  std::string s;
  for (int c = col; c < col + len && c <= cols_; ++c) s += Cell(row, c).glyph;
  return s;
}

std::string CallerScreen::Row(int row) const {
  std::string s = Text(row, 1, cols_);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int CallerScreen::CursorRow() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
  return p.row + 1;
}

int CallerScreen::CursorCol() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
  return p.col + 1;
}

bool CallerScreen::Shows(const std::string& utf8) const {
  for (int r = 1; r <= rows_; ++r)
    if (Row(r).find(utf8) != std::string::npos) return true;
  return false;
}

}  // namespace testing_support
