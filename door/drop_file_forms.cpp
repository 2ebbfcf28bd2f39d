/*
 * Cuts and assembles the small pieces drop files are made of: parts of text, fixed-record fields
 * and speed codes. ConvertDropLines applies a caller's conversion line by line and holds errors
 * back until the last available line has run.
 */
#include "door/drop_file_forms.h"

#include "platform/run_time_error.h"

namespace door {

std::string LeftPart(const std::string& s, size_t n) { return s.substr(0, n); }

std::string MidPart(const std::string& s, size_t start, size_t n) {
  // Checked first because substr throws when its start lies past the end.
  if (start < 1 || start > s.size()) return {};
  return s.substr(start - 1, n);
}

std::string RightPart(const std::string& s, size_t n) {
  return n >= s.size() ? s : s.substr(s.size() - n);
}

int16_t RecordInt16(const std::string& record, size_t offset) {
  if (offset + 2 > record.size()) return 0;
  auto lo = static_cast<uint8_t>(record[offset]);
  auto hi = static_cast<uint8_t>(record[offset + 1]);
  // Low byte first: bytes 0x2C 0x01 give 300, and 0xFF 0xFF gives -1.
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

int16_t RecordByte(const std::string& record, size_t offset) {
  if (offset >= record.size()) return 0;
  return static_cast<uint8_t>(record[offset]);
}

// Unlike the reading side, this checks no bounds: the record must already hold offset + 2 bytes.
void PutRecordInt16(std::string& record, size_t offset, int16_t value) {
  auto u = static_cast<uint16_t>(value);
  record[offset] = static_cast<char>(u & 0xFF);
  record[offset + 1] = static_cast<char>(u >> 8);
}

void PutRecordText(std::string& record, size_t offset, size_t width, const std::string& text) {
  std::string field = text.substr(0, width);
  // The padding keeps later fields at their offsets.
  field.resize(width, ' ');
  record.replace(offset, width, field);
}

std::string CallInfoSpeedFromCode(const std::string& code) {
  if (code == "0") return "2400";
  if (code == "1") return "300";
  if (code == "2") return "1200";
  if (code == "3") return "9600";
  return code;
}

std::string CallInfoCodeFromSpeed(const std::string& connectSpeed, const std::string& portSpeed) {
  const std::string& speed = connectSpeed == "LOCAL" ? portSpeed : connectSpeed;
  if (speed == "2400") return "0";
  if (speed == "300") return "1";
  if (speed == "1200") return "2";
  // A local port speed of 38400 gives "3"; a remote caller's 38400 goes back as "38400".
  if (speed == "9600" || connectSpeed == "LOCAL") return "3";
  return connectSpeed;
}

void ConvertDropLines(const std::vector<std::string>& lines, size_t expected,
                      const std::function<void(size_t, const std::string&)>& convert,
                      std::map<size_t, std::string>* unconverted) {
  const size_t count = lines.size() < expected ? lines.size() : expected;
  int firstError = 0;
  for (size_t n = 1; n <= count; ++n) {
    // Only RunTimeError is held back; any other exception ends the loop at once.
    try {
      convert(n, lines[n - 1]);
    } catch (const platform::RunTimeError& e) {
      if (firstError == 0) firstError = e.number;
      if (unconverted != nullptr) (*unconverted)[n] = lines[n - 1];
    }
  }
  // Tested first, so a shortage outranks a conversion error.
  if (count < expected) throw platform::RunTimeError{platform::err::kInputPastEnd};
  if (firstError != 0) throw platform::RunTimeError{firstError};
}

}  // namespace door
