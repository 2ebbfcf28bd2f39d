#include "terminal/utf8_encoder.h"

#include "terminal/ansi_music.h"
#include "terminal/cp437.h"

namespace terminal {

class Utf8Encoder::Sink : public EscapeHandler {
 public:
  Sink(std::string& out, bool& music) : out_(out), music_(music) {}

  void Text(std::string_view run) override {
    if (music_) run.remove_prefix(MusicNotes(run, music_));
    AppendCp437AsUtf8(out_, run);
  }
  void Control(uint8_t byte) override {
    music_ = false;
    out_ += static_cast<char>(byte);
  }
  void Opened() override { music_ = false; }
  void Escape(const EscapeSequence& seq) override {
    if (!seq.overlong) out_ += seq.raw;
  }
  void Csi(const EscapeSequence& seq) override {
    music_ = OpensMusic(seq);
    if (!music_ && !seq.overlong) out_ += seq.raw;
  }

 private:
  std::string& out_;
  bool& music_;
};

std::string Utf8Encoder::Encode(std::string_view doorBytes) {
  std::string out;
  out.reserve(doorBytes.size() * 2);
  Sink sink(out, music_);
  parser_.Feed(doorBytes, sink);
  return out;
}

void Utf8Encoder::Reset() {
  parser_.Reset();
  music_ = false;
}

}  // namespace terminal
