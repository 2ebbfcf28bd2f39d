// Pieces the drop-file readers and DoorExit's writers share: substrings that
// clamp at the end of a text (a short field gives a shorter piece, never a
// fault), the CALLINFO.BBS speed codes both ways, the fixed-record fields,
// the line-by-line conversion, and the drop file's kinds.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace door {

// The first n bytes, n bytes from 1-based position start, the last n bytes.
std::string LeftPart(const std::string& s, size_t n);
std::string MidPart(const std::string& s, size_t start, size_t n);
std::string RightPart(const std::string& s, size_t n);

// Little-endian signed 16-bit field and one-byte field of a fixed record.
int16_t RecordInt16(const std::string& record, size_t offset);
int16_t RecordByte(const std::string& record, size_t offset);
void PutRecordInt16(std::string& record, size_t offset, int16_t value);
// Writes text into a field of width bytes, padded with blanks, cut if longer.
void PutRecordText(std::string& record, size_t offset, size_t width, const std::string& text);

// CALLINFO.BBS line 2: "0" 2400, "1" 300, "2" 1200, "3" 9600; any other text
// stays as read.
std::string CallInfoSpeedFromCode(const std::string& code);
// The code written back; a local caller's comes from the port speed (any
// other value gives "3"); a speed the reader did not decode is written as read.
std::string CallInfoCodeFromSpeed(const std::string& connectSpeed, const std::string& portSpeed);

// The lines of a text drop file that should have `expected` lines: convert(n,
// text) for each line 1..expected in order. A number that does not fit in one
// line (RunTimeError) does not stop the later ones; the first is raised once
// every line has run, so the write-back after the report keeps the BBS's
// later lines; each line that failed is put in unconverted (when given) as
// read, for the write-back to give back as it was. A file with fewer lines
// converts the ones it has (a number that does not fit leaves its field 0
// and does not hide the shortage) and is Input Past End.
void ConvertDropLines(const std::vector<std::string>& lines, size_t expected,
                      const std::function<void(size_t, const std::string&)>& convert,
                      std::map<size_t, std::string>* unconverted = nullptr);

// A drop file's kind, for the readers' first steps (Door::BeginDropFile).
enum class ShortFileKind { kPcboard, kDoorSys, kCallInfo, kDoor32 };

}  // namespace door
