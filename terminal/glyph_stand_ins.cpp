#include "terminal/glyph_stand_ins.h"

#include <array>

#include "terminal/ansi_music.h"

namespace terminal {
namespace {

constexpr std::array<uint8_t, 32> kStandIns = {
    0x00, 'o',  'O',  'H',  'D',  'C',  'S',  0x07,  // NUL smileys hearts diamonds clubs spades BEL
    0x08, 0x09, 0x0A, 'm',  0x0C, 0x0D, '#',  '*',   // BS TAB LF male FF CR notes sun
    '>',  '<',  '|',  '!',  'P',  0xEA, 0xDC, '|',   // pointers, up-down, !!, pilcrow, horse, bar, up-down
    '^',  'v',  '>',  0x1B, 0xC0, '-',  '^',  'v',   // arrows, ESC, right angle, left-right, triangles
};

}  // namespace

uint8_t GlyphStandIn(uint8_t byte) { return byte < kStandIns.size() ? kStandIns[byte] : byte; }

// Text runs are views into what Encode was given: their glyphs are replaced
// in the copy at the same offsets.
class GlyphStandIns::Sink : public EscapeHandler {
 public:
  Sink(std::string_view in, std::string& out, bool& music) : in_(in), out_(out), music_(music) {}

  void Text(std::string_view run) override {
    if (music_) run.remove_prefix(MusicNotes(run, music_));
    const size_t at = static_cast<size_t>(run.data() - in_.data());
    for (size_t i = 0; i < run.size(); ++i)
      out_[at + i] = static_cast<char>(GlyphStandIn(static_cast<uint8_t>(run[i])));
  }
  void Control(uint8_t) override { music_ = false; }
  void Opened() override { music_ = false; }
  void Escape(const EscapeSequence&) override {}
  void Csi(const EscapeSequence& seq) override { music_ = OpensMusic(seq); }

 private:
  std::string_view in_;
  std::string& out_;
  bool& music_;
};

std::string GlyphStandIns::Encode(std::string_view doorBytes) {
  std::string out(doorBytes);
  Sink sink(doorBytes, out, music_);
  parser_.Feed(doorBytes, sink);
  return out;
}

void GlyphStandIns::Reset() {
  parser_.Reset();
  music_ = false;
}

}  // namespace terminal
