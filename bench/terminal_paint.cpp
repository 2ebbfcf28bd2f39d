// Cost of painting the local console: bytes and time of a full paint, of a
// typical step (one piece of text and the status lines), of an unchanged
// frame, and the speed of the ANSI interpreter and of the UTF-8 encoder for
// a caller's terminal on art-like input.
#include <chrono>
#include <cstdio>
#include <string>

#include "terminal/ansi_interpreter.h"
#include "terminal/screen.h"
#include "terminal/render_diff.h"
#include "terminal/utf8_encoder.h"

namespace {

template <typename F>
double MicrosPerCall(int n, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  const std::chrono::duration<double, std::micro> d = std::chrono::steady_clock::now() - start;
  return d.count() / n;
}

}  // namespace

int main() {
  using terminal::Screen;
  Screen a;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      a.PutCell(r, c, {static_cast<uint8_t>(0xB0 + (r + c) % 48), static_cast<uint8_t>((r * 7 + c) & 0xFF)});
  Screen step = a;
  step.PutText(12, 20, "Thunder leads by two lengths", terminal::MakeAttr(14, 1));
  step.PutText(24, 71, " 12", terminal::MakeAttr(0, 7));
  step.PutText(25, 75, "10:42", terminal::MakeAttr(0, 7));

  size_t sink = 0;
  const double full = MicrosPerCall(2000, [&] { sink += terminal::RenderDiff(nullptr, a, 25, 80).size(); });
  const double diff = MicrosPerCall(20000, [&] { sink += terminal::RenderDiff(&a, step, 25, 80).size(); });
  const double same = MicrosPerCall(20000, [&] { sink += terminal::RenderDiff(&a, a, 25, 80).size(); });
  std::printf("full paint (every cell a different colour): %zu bytes, %.1f us\n",
              terminal::RenderDiff(nullptr, a, 25, 80).size(), full);
  std::printf("one step (a text and two status fields):    %zu bytes, %.1f us\n",
              terminal::RenderDiff(&a, step, 25, 80).size(), diff);
  std::printf("unchanged frame:                            %zu bytes, %.1f us\n",
              terminal::RenderDiff(&a, a, 25, 80).size(), same);

  std::string art;
  for (int i = 0; i < 2000; ++i) art += "\x1b[1;3" + std::to_string(i % 8) + ";4" + std::to_string(i % 7) + "m\xdb\xdb\xb1\xb0 text ";
  Screen s;
  s.SetWindow(1, 23);
  terminal::AnsiInterpreter ansi;
  const double feed = MicrosPerCall(200, [&] { ansi.Feed(s, art); });
  std::printf("ANSI interpreter: %.0f MB/s on colour-dense art\n", art.size() / feed);
  terminal::Utf8Encoder encoder;
  const double encode = MicrosPerCall(200, [&] { sink += encoder.Encode(art).size(); });
  std::printf("UTF-8 encoder:    %.0f MB/s on the same art\n", art.size() / encode);
  return sink == 0;
}
