// A caller's name of arbitrary bytes and a score store of arbitrary lines go
// through the door's own update: the store read from disk (its text ends at
// the first Ctrl-Z), the score merged and the three files written back. The
// update fails only with Overflow (a score no float64 holds). After it the
// store holds exactly eleven lines and no control byte but their CR LF ends,
// so it reads back as the table that was written: every name cleaned, the
// caller's among them when the score got in, no other entry lost but the one
// pushed out, and written again it is the same bytes. The bulletins read back
// as whole lines too.
//
// The store's line 1 names the plain bulletin, which the update writes, so
// that line is the harness's own: a file in a temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/top_ten_store.h"
#include "platform/file_reading.h"
#include "platform/run_time_error.h"
#include "terminal/console.h"
#include "tests/support/idle_services.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

struct FixedClock : platform::Clock {
  platform::ClockReading Now() override {
    platform::ClockReading r;
    r.hour = 16;
    r.minute = 8;
    return r;
  }
  void Sleep(double) override {}
};

// The files, all by full path: the working folder stays where the fuzzer was
// started, which names its corpus folder.
struct Paths {
  std::string dir, header, colour, store;
};

const Paths& Files() {
  // Never destroyed, so the clean-up at exit can still name them.
  static const Paths* paths = [] {
    // The colour bulletin's name is the header's with "G" before its first
    // dot when that comes within eight characters (else after the seventh):
    // a dot in the folder's name puts it in a sibling folder made here.
    char tmpl[] = "/tmp/jz.XXXXXX";
    Check(mkdtemp(tmpl) != nullptr);
    auto* p = new Paths;
    p->dir = tmpl;
    p->header = p->dir + "/TOPTEN.BLT";
    p->colour = door::ColourBulletinName(p->header);
    Check(p->colour.rfind("/tmp/jzG.", 0) == 0);
    Check(mkdir(p->colour.substr(0, p->colour.rfind('/')).c_str(), 0700) == 0);
    p->store = p->dir + "/" + door::TopTenStoreName("TRAKKA");
    std::atexit([] {
      const Paths& f = Files();
      for (const std::string& name : {f.header, f.colour, f.store, f.store + ".LCK"}) unlink(name.c_str());
      rmdir(f.colour.substr(0, f.colour.rfind('/')).c_str());
      rmdir(f.dir.c_str());
    });
    return p;
  }();
  return *paths;
}

// The rule the store keeps names under, written out here to judge by.
std::string Cleaned(std::string name) {
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32 || c == '\x7f') c = ' ';
  return name;
}

bool HasControlByte(const std::string& text) { return Cleaned(text) != text; }

size_t CountCrLf(const std::string& text) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  // The first eight bytes are the score, the next one splits the rest into
  // the caller's name and the store's lines after line 1.
  double score;
  std::memcpy(&score, data, sizeof score);
  if (!(score > -1e300 && score < 1e300)) return 0;  // the game's balance is finite
  const std::string rest(reinterpret_cast<const char*>(data + 9), size - 9);
  const size_t split = data[8] < rest.size() ? data[8] : rest.size();
  const std::string callerName = rest.substr(0, split);
  const Paths& f = Files();
  std::ofstream(f.store, std::ios::binary | std::ios::trunc) << f.header << "\r\n" << rest.substr(split);

  // The table as the store held it, read the door's way.
  bool overflow = false;
  door::TopTenStore before;
  try {
    before = door::ParseTopTenStore(platform::ReadTextLines(f.store, 0, 11));
  } catch (const platform::RunTimeError& e) {
    Check(e.number == platform::err::kOverflow);
    overflow = true;
  }

  testing_support::IdleLine line;
  testing_support::IdleKeyboard keys;
  FixedClock clock;
  testing_support::IdleWaiter waiter;
  testing_support::IdleShell shell;
  testing_support::ZeroRandom random;
  terminal::Console console;
  door::Door door(door::PlatformServices{line, line, console, keys, clock, waiter, shell, random, ""});
  door.state.ProgramName = f.dir + "/TRAKKA";
  door.state.ProgramTitle = "Trakka";
  door.state.CallerName = callerName;
  try {
    door.UpdateTopTen(score);
  } catch (const platform::RunTimeError& e) {
    Check(overflow && e.number == platform::err::kOverflow);
    return 0;
  }
  Check(!overflow);

  const std::string stored = platform::ReadWholeFile(f.store);
  Check(CountCrLf(stored) == 11);
  std::string body = stored;
  for (size_t at = 0; (at = body.find("\r\n", at)) != std::string::npos;) body.erase(at, 2);
  Check(!HasControlByte(body));
  const std::vector<std::string> lines = platform::ReadTextLines(f.store);
  Check(lines.size() == 11 && lines[0] == f.header);
  const door::TopTenStore after = door::ParseTopTenStore(lines);

  // The caller's cleaned name is in the table when the score got in; every
  // other name that was there still is, bar the one the caller pushed out.
  const std::string name = Cleaned(callerName);
  size_t callerAt = after.table.size(), wasAt = before.table.size();
  for (size_t k = 0; k < after.table.size(); ++k) {
    if (after.table[k].Name == name && callerAt == after.table.size()) callerAt = k;
    if (before.table[k].Name == name && wasAt == before.table.size()) wasAt = k;
  }
  bool beats = false;
  for (const door::TopTenEntry& e : before.table) beats = beats || e.Score < score;
  const bool gotIn = beats && (wasAt == before.table.size() || before.table[wasAt].Score < score);
  Check(!gotIn || callerAt < after.table.size());
  const size_t pushedOut = !gotIn                       ? before.table.size()
                           : wasAt < before.table.size() ? wasAt
                                                         : before.table.size() - 1;
  for (size_t k = 0; k < before.table.size(); ++k) {
    if (k == pushedOut) continue;
    bool kept = false;
    for (const door::TopTenEntry& e : after.table) kept = kept || e.Name == before.table[k].Name;
    Check(kept);
    if (!gotIn) Check(after.table[k].Name == before.table[k].Name);
  }

  // Written from what was read, the store is the same bytes.
  Check(door::FormatTopTenFiles(after, "Trakka", "12-21-1990", "16:08").store == stored);

  Check(platform::ReadTextLines(f.header).size() >= 14);
  Check(platform::ReadTextLines(f.colour).size() == 14);
  return 0;
}
