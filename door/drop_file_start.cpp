// A drop-file reader's first steps: which of the four kinds the visit has,
// the file marked unread until the reader has its bytes (DoorExit writes back
// no file it never read), and the end of the program for a file below its
// kind's minimum length.
#include <string>

#include "door/door.h"
#include "door/drop_file_forms.h"
#include "door/program_end.h"
#include "platform/file_operations.h"
#include "terminal/screen.h"

namespace door {

void Door::BeginDropFile(ShortFileKind k, int64_t minimumBytes) {
  DoorState& s = state;
  s.DropPcboard = k == ShortFileKind::kPcboard ? 1 : 0;
  s.DropDoorSys = k == ShortFileKind::kDoorSys ? 1 : 0;
  s.DropCallInfo = k == ShortFileKind::kCallInfo ? 1 : 0;
  s.DropDoor32 = k == ShortFileKind::kDoor32 ? 1 : 0;
  dropFileUnread_ = true;
  if (platform::FileLength(s.DropFilePath) < minimumBytes) EndForShortDropFile(k);
}

// Bell, "Error reading " + the path on the local console (how depends on the
// kind), the wait, and the end of the program. Nothing is written or logged.
void Door::EndForShortDropFile(ShortFileKind kind) {
  LocalBell();
  const std::string message = "Error reading " + state.DropFilePath;
  terminal::Screen& scr = screen();
  if (kind == ShortFileKind::kCallInfo) {
    scr.PutText(15, 25, message, terminal::MakeAttr(12, 0));
  } else {
    // Nothing of NewLines shows this early (no line, local display off); the
    // message goes straight to the local console on a line of its own.
    NewLines(1);
    scr.Write(message);
    scr.NewLine();
  }
  DelaySeconds(kind == ShortFileKind::kPcboard ? 2 : 3);
  throw ProgramEnd{};
}

}  // namespace door
