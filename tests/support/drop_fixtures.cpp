#include "tests/support/drop_fixtures.h"

namespace testing_support {
namespace {

void PutText(std::string& rec, size_t offset, size_t width, const std::string& text) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  rec.replace(offset, width, field);
}

void PutInt16(std::string& rec, size_t offset, int16_t v) {
  auto u = static_cast<uint16_t>(v);
  rec[offset] = static_cast<char>(u & 0xFF);
  rec[offset + 1] = static_cast<char>(u >> 8);
}

// A pattern no field conversion produces: high bytes and NULs mixed.
std::string Pattern(size_t size, int seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 37 + static_cast<size_t>(seed)) % 256);
  return s;
}

}  // namespace

std::string CrLfText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::vector<std::string> DoorSysLines(bool local) {
  return {local ? "COM0:" : "COM2:", "2400", "8", "3", "19200", "Y", "N", "Y", "N",
          "JANE DOE", "SPRINGFIELD, IL", "217-555-0101", "217-555-0102", "SECRET42", "50",
          "1234", "03/14/90", "3600", "60", "GR", "24", "Y", "1,2,3", "2", "12/31/99", "17", "Z",
          "12", "34", "150.5", "2048", "01/02/70", "C:\\BBS\\", "C:\\BBS\\GEN\\", "SYSOP NAME",
          "JD", "04:30", "Y", "Y", "N", "7", "0", "03/10/90", "14:32", "13:05", "99", "3", "512",
          "1024.25", "A COMMENT, WITH \"QUOTES\"", "5", "9"};
}

std::vector<std::string> Door32Lines(int commType, int handle) {
  return {std::to_string(commType), std::to_string(handle), "38400", "Sample BBS 1.0", "17", "Jane Doe",
          "JD", "50", "45", "1", "3"};
}

std::vector<std::string> CallInfoLines(const std::string& speedCode) {
  // Numbers stand as the BBS writes them: signed ones with their blank.
  return {"JOHN SMITH", speedCode, "PORTLAND, OR", "30", "45", "COLOR", "PASSWORD1", "12", "15",
          "14:00", "13:45", "1,5", " 2", " 1000", " 250.5", "line 16, as is ", "503-555-0199",
          "03/14/1990", "N", "X", "03/01/90", " 12", "23", " L24", "12", "7", "L27", "REMOTE",
          "COM1", "L30 "};
}

std::string PcboardSysRecord(const PcboardSysFields& f) {
  std::string rec = Pattern(128, 11);
  PutText(rec, 0, 2, f.display);
  PutText(rec, 2, 2, f.printer);
  PutText(rec, 4, 2, f.pageBell);
  PutText(rec, 6, 2, f.alarm);
  PutText(rec, 8, 1, f.sysopFlag);
  PutText(rec, 9, 2, f.errorCorrected);
  PutText(rec, 11, 1, f.graphics);
  PutText(rec, 12, 1, f.nodeChat);
  PutText(rec, 13, 5, f.portSpeed);
  PutText(rec, 18, 5, f.connectSpeed);
  PutInt16(rec, 23, f.userRecord);
  PutText(rec, 25, 15, f.firstName);
  PutText(rec, 40, 12, f.password);
  PutInt16(rec, 52, f.logonMinutes);
  PutInt16(rec, 54, f.minutesUsed);
  PutText(rec, 56, 5, f.logonTime);
  PutText(rec, 84, 25, f.callerName);
  PutInt16(rec, 109, f.minutesLeft);
  rec[111] = static_cast<char>(f.node);
  PutText(rec, 125, 1, f.comPort);
  return rec;
}

std::string PcboardDatText(const std::string& usersFilePath, const std::string& lockingLine) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 90; ++i) lines.push_back(" dat line " + std::to_string(i) + " ");
  lines[28] = usersFilePath;
  lines[89] = lockingLine;
  return CrLfText(lines);
}

std::string UserFileBytes(const std::vector<UserRecordFields>& records) {
  std::string out;
  int seed = 0;
  for (const UserRecordFields& u : records) {
    std::string rec = Pattern(400, ++seed);
    PutText(rec, 25, 24, u.city);
    PutText(rec, 87, 6, u.lastCall);
    PutText(rec, 98, 1, u.expert);
    rec[107] = static_cast<char>(u.security);
    PutInt16(rec, 108, u.timesOn);
    rec[110] = static_cast<char>(u.pageLength);
    PutInt16(rec, 111, u.uploads);
    PutInt16(rec, 113, u.downloads);
    out += rec;
  }
  return out;
}

}  // namespace testing_support
