#include "tests/support/caller_screen.h"

#include <vterm.h>

#include <cstdint>
#include <cstdlib>

namespace testing_support {
namespace {

// Code page 437 as a PC draws it, typed from its chart; 0 is never drawn.
constexpr const char* kChart =
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

const std::string* Chart() {
  static const std::string* glyphs = [] {
    static std::string g[256];
    std::string_view chart(kChart);
    int i = 0;
    while (!chart.empty() && i < 256) {
      const auto lead = static_cast<unsigned char>(chart[0]);
      const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      g[i++] = std::string(chart.substr(0, n));
      chart.remove_prefix(n);
    }
    if (i != 256 || !chart.empty()) std::abort();  // the chart is mistyped
    return g;
  }();
  return glyphs;
}

bool PcActs(unsigned char b) { return b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13; }

// libvterm's code points spelled in UTF-8 (this file's own, like its chart).
void AppendCodePoint(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  const int n = cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
  out += static_cast<char>(((0xFF00 >> n) & 0xFF) | (cp >> (6 * (n - 1))));
  for (int i = n - 2; i >= 0; --i) out += static_cast<char>(0x80 | ((cp >> (6 * i)) & 0x3F));
}

void OnOutput(const char* s, size_t len, void* user) {
  static_cast<std::string*>(user)->append(s, len);
}

}  // namespace

const std::string& Cp437Glyph(unsigned char byte) { return Chart()[byte]; }

int PcColourIndex(int pc) {
  constexpr int kAnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return (pc & 8) | kAnsiOrder[pc & 7];
}

// Bytes of a sequence below 128 pass for libvterm to judge; one of 128 or
// above is text.
std::string Cp437StreamToUtf8(std::string_view bytes, StreamState& state, bool lowGlyphs) {
  using enum StreamState;
  std::string out;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80) state = kText;
    if (state == kText) {
      if (b == 0x1B) state = kEscape;
      if (b == 0x1B || PcActs(b) || (!lowGlyphs && b < 0x20)) out += ch;
      else out += Cp437Glyph(b);
      continue;
    }
    out += ch;
    if (b == 0x1B) state = kEscape;
    else if (b == 0x18 || b == 0x1A) state = kText;
    else if (b < 0x20) continue;
    else if (state == kEscape) state = b == '[' ? kCsi : b <= 0x2F ? kEscape : kText;
    else if (b >= 0x40 && b <= 0x7E) state = kText;
  }
  return out;
}

std::string HostTranslatesCp437(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F) out += ch;
    else out += Cp437Glyph(b);
  }
  return out;
}

CallerScreen::CallerScreen(int rows, int cols, CallerCharset charset)
    : charset_(charset), rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, OnOutput, &answer_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

CallerScreen::~CallerScreen() { vterm_free(vt_); }

void CallerScreen::Feed(std::string_view door) {
  switch (charset_) {
    case CallerCharset::kUtf8:
    case CallerCharset::kBytes: FeedUtf8(door); break;
    case CallerCharset::kCp437: FeedUtf8(Cp437StreamToUtf8(door, sequence_)); break;
    case CallerCharset::kCp437LowControls: FeedUtf8(Cp437StreamToUtf8(door, sequence_, false)); break;
    case CallerCharset::kBehindTranslatingHost: FeedUtf8(HostTranslatesCp437(door)); break;
  }
}

void CallerScreen::FeedUtf8(std::string_view utf8) {
  // A form feed clears the screen on a BBS terminal; libvterm treats it as a line feed.
  std::string s;
  for (char c : utf8) {
    if (c == '\f') s += "\x1b[2J\x1b[H";
    else s += c;
  }
  vterm_input_write(vt_, s.data(), s.size());
}

void CallerScreen::SetUtf8(bool on) { SetCharset(on ? CallerCharset::kUtf8 : CallerCharset::kBytes); }

void CallerScreen::SetCharset(CallerCharset charset) {
  charset_ = charset;
  sequence_ = StreamState::kText;
  vterm_set_utf8(vt_, charset == CallerCharset::kBytes ? 0 : 1);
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
    AppendCodePoint(out.glyph, cell.chars[i]);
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
