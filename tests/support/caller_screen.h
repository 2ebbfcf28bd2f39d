// What a caller's ANSI terminal shows, judged by libvterm (a terminal model
// nobody here wrote), for either kind of caller:
// - a code page 437 terminal (a PC): the door's bytes go through this file's
//   own table, never the product's converter, with the PC's control rule:
//   NUL, BEL, BS, TAB, LF, CR and ESC with its sequence act, FF clears the
//   screen, every other byte is its glyph (byte 21 the section sign);
// - a UTF-8 terminal: the bytes go to libvterm as they come, as a door in
//   UTF-8 mode sends them;
// - a code page 437 terminal that takes every byte below 32 as a control
//   (PuTTY in its code page 437 mode): 128-255 and 32-126 are glyphs, the
//   bytes below 32 act or are dropped as a VT terminal does;
// - bytes: each byte as libvterm's 8-bit mode shows it (a terminal that does
//   not decode UTF-8);
// - behind a translating host: a UTF-8 terminal fed by a host that decodes
//   the door's bytes as code page 437, byte by byte with no notion of
//   sequences, passing bytes below 32 and DEL on as they are.
// Rows and columns are 1-based like the door's.
#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace testing_support {

enum class CallerCharset { kCp437, kUtf8, kCp437LowControls, kBytes, kBehindTranslatingHost };

// The glyph a PC shows for a byte, as UTF-8 (this file's own table).
const std::string& Cp437Glyph(unsigned char byte);
// Where the stream stands between two bytes: in text, after ESC (and any
// intermediates), or inside a CSI.
enum class StreamState { kText, kEscape, kCsi };
// Code page 437 bytes as a PC shows them, in UTF-8: the PC's controls and
// escape sequences kept, every other byte its glyph. A sequence may span
// calls through state (kText when none is open). With lowGlyphs false the
// bytes below 32 stay as they are, for the terminal to take as controls.
std::string Cp437StreamToUtf8(std::string_view bytes, StreamState& state, bool lowGlyphs = true);
// What a host that translates code page 437 into UTF-8 hands its caller:
// bytes below 32 and DEL as they are, every other byte its glyph.
std::string HostTranslatesCp437(std::string_view bytes);

// A PC colour (0-15, blue first) as the palette index a terminal shows it
// under (ANSI order, red first; 8-15 the bright ones): this file's own table.
int PcColourIndex(int pc);

struct CallerCell {
  std::string glyph;  // UTF-8, a blank for an empty cell
  int fg = 7, bg = 0;  // palette index 0-15 (bold lifts 0-7 to 8-15) / 0-7
  bool bold = false, blink = false;
};

class CallerScreen {
 public:
  explicit CallerScreen(int rows = 25, int cols = 80, CallerCharset charset = CallerCharset::kCp437);
  ~CallerScreen();
  CallerScreen(const CallerScreen&) = delete;
  CallerScreen& operator=(const CallerScreen&) = delete;

  // Feeds bytes as the door sent them, decoded as this caller's terminal does.
  void Feed(std::string_view door);
  // Feeds UTF-8 (or, with UTF-8 off, bytes as they are) to a terminal that
  // clears on FF (the sysop's console model).
  void FeedUtf8(std::string_view utf8);
  // A terminal that decodes UTF-8 (the default) or shows each byte as a
  // character: SetCharset(kUtf8 or kBytes).
  void SetUtf8(bool on);
  // How Feed decodes what the door sends; resets the terminal.
  void SetCharset(CallerCharset charset);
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
  CallerCharset charset_;
  StreamState sequence_ = StreamState::kText;  // a sequence may span feeds
  int rows_, cols_;
};

}  // namespace testing_support
