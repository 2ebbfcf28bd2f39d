// Arbitrary bytes as each drop file and as PCBOARD.DAT and the user file: a
// reader either fills the state, raises a run-time error or ends the program
// (a short file, an empty PCBOARD.SYS speed); it never crashes, hangs or reads
// past a buffer. After a good read the write-back keeps its layout: 52 DOOR.SYS
// lines, 30 CALLINFO.BBS lines, PCBOARD.SYS of unchanged length whose bytes
// outside the door's fields are as read, DOOR32.SYS not touched at all.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "door/door.h"
#include "door/program_end.h"
#include "platform/file_reading.h"
#include "platform/run_time_error.h"
#include "terminal/console.h"
#include "tests/support/idle_services.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Sleeping moves the clock on, so the short-file wait ends.
struct StepClock : platform::Clock {
  double t = 36000;
  platform::ClockReading Now() override {
    platform::ClockReading r;
    long c = static_cast<long>(t * 100);
    r.hour = static_cast<int>(c / 360000 % 24);
    r.minute = static_cast<int>(c / 6000 % 60);
    r.second = static_cast<int>(c / 100 % 60);
    r.hundredths = static_cast<int>(c % 100);
    return r;
  }
  void Sleep(double s) override { t += s; }
};

const char* const kFileNames[] = {"PCBOARD.SYS", "PCBOARD.DAT", "USERS", "DOOR.SYS", "CALLINFO.BBS",
                                  "DOOR32.SYS"};

// Every file goes in by its full path and the working folder stays where the
// fuzzer was started: it reads and writes the corpus folder by the name it was
// given, often a relative one. Nothing here writes by a relative name (after a
// good read no error is pending, so DoorExit logs nothing).
const std::string& Dir() {
  // Never destroyed, so the clean-up at exit can still name it.
  static const std::string* dir = [] {
    char tmpl[] = "/tmp/jambix-fuzz-XXXXXX";
    Check(mkdtemp(tmpl) != nullptr);
    std::atexit([] {
      for (const char* name : kFileNames) unlink((Dir() + "/" + name).c_str());
      rmdir(Dir().c_str());
    });
    return new std::string(tmpl);
  }();
  return *dir;
}

void Write(const std::string& name, const std::string& bytes) {
  std::ofstream(Dir() + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Lines(const std::string& first29, int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += (i == 29 ? first29 : std::string(i == 90 ? "-1" : "x")) + "\r\n";
  return out;
}

std::string ValidPcboardSys() {
  std::string rec(128, ' ');
  rec.replace(18, 5, " 2400");
  rec[23] = 2;
  rec[24] = 0;
  return rec;
}

size_t CountLines(const std::string& text) {
  size_t n = 0;
  for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int mode = data[0] % 5;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string users = Dir() + "/USERS";

  const char* dropName = mode == 1   ? "DOOR.SYS"
                         : mode == 2 ? "CALLINFO.BBS"
                         : mode == 4 ? "DOOR32.SYS"
                                     : "PCBOARD.SYS";
  if (mode == 0) {
    Write("PCBOARD.SYS", input);
    Write("PCBOARD.DAT", Lines(users, 90));
    Write("USERS", std::string(1200, 'u'));
  } else if (mode == 3) {
    // PCBOARD.DAT and the user file from the input; line 29 still names the
    // user file so the read reaches it.
    Write("PCBOARD.SYS", ValidPcboardSys());
    std::string dat = input;
    size_t at = 0;
    for (int line = 1; line < 29 && at != std::string::npos; ++line) {
      at = dat.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    if (at != std::string::npos) dat.insert(at, users + "\r\n");
    Write("PCBOARD.DAT", dat);
    Write("USERS", input);
  } else {
    Write(dropName, input);
  }

  testing_support::IdleLine line;
  testing_support::IdleKeyboard keys;
  StepClock clock;
  testing_support::IdleWaiter waiter;
  testing_support::IdleShell shell;
  testing_support::ZeroRandom random;
  terminal::Console console;
  door::Door door(door::PlatformServices{line, line, console, keys, clock, waiter, shell, random, ""});
  door::BuildFixedStrings(door.state);
  door.state.DropFilePath = Dir() + "/" + dropName;

  try {
    if (mode == 1) door.ReadDoorSys();
    else if (mode == 2) door.ReadCallInfo();
    else if (mode == 4) door.ReadDoor32Sys();
    else door.ReadPcboardSys();
  } catch (const platform::RunTimeError&) {
    return 0;
  } catch (const door::ProgramEnd&) {
    return 0;
  }

  const std::string before = platform::ReadWholeFile(door.state.DropFilePath);
  bool ended = false;
  try {
    door.DoorExit("N");
  } catch (const door::ProgramEnd&) {
    ended = true;
  }
  Check(ended);
  const std::string after = platform::ReadWholeFile(door.state.DropFilePath);
  if (mode == 1) Check(CountLines(after) == 52);
  if (mode == 2) Check(CountLines(after) == 30);
  if (mode == 4) Check(after == before);
  if (mode == 0 || mode == 3) {
    Check(after.size() == before.size());
    // Only the switches, the sysop flag, graphics, node chat and the two time fields move.
    for (size_t i = 0; i < after.size(); ++i) {
      bool owned = i < 9 || i == 11 || i == 12 || i == 54 || i == 55 || i == 109 || i == 110;
      if (!owned) Check(after[i] == before[i]);
    }
  }
  return 0;
}
