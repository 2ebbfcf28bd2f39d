// DOOR.SYS: 52 text lines, each trimmed of blanks as it is read. Numbers the
// door computes with or shows (node, security, times on, minutes, uploads and
// downloads) are 16-bit fields; the counts it only carries back keep whatever
// the BBS wrote (hosts write 32768 on line 46).
#include "door/door.h"
#include "door/doorsys_layout.h"
#include "door/drop_file_forms.h"
#include "door/text_case.h"
#include "platform/file_reading.h"
#include "platform/run_time_error.h"

namespace door {

void Door::ReadDoorSys() {
  DoorState& s = state;
  BeginDropFile(ShortFileKind::kDoorSys, 12);

  std::vector<std::string> lines = platform::ReadTextLines(s.DropFilePath, 0, kDoorSysLines);
  dropFileUnread_ = false;
  for (std::string& line : lines) line = Trim(line);
  // A short file is Input Past End; the lines it has are still kept, so the
  // write-back after the error report gives the BBS its own values back.
  ConvertDropLines(lines, kDoorSysLines, [&](size_t n, const std::string& v) { ReadDoorSysLine(s, n, v); },
                   &unconvertedLines_);
}

}  // namespace door
