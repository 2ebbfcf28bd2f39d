// PCBOARD.SYS: one 128-byte record, completed from PCBOARD.DAT (the user
// file's path, record locking) and the caller's 400-byte user-file record.
// The record is kept whole in PcbRecord so DoorExit patches only its fields.
#include "door/door.h"
#include "door/drop_file_forms.h"
#include "door/number_forms.h"
#include "door/pcboard_layout.h"
#include "door/program_end.h"
#include "door/text_case.h"
#include "platform/file_operations.h"
#include "platform/file_reading.h"

namespace door {
namespace {

using pcboard::kRecordSize;
constexpr size_t kUserRecordSize = 400;

std::string Field(const std::string& record, size_t offset, size_t width) {
  return record.substr(offset, width);
}
std::string Field(const std::string& record, pcboard::Field at) { return Field(record, at.offset, at.width); }

int16_t MinusOneFlag(const std::string& text) { return text == "-1" ? -1 : 0; }

}  // namespace

void Door::ReadPcboardSys() {
  DoorState& s = state;
  BeginDropFile(ShortFileKind::kPcboard, kRecordSize);

  const std::string rec = platform::ReadRecord(s.DropFilePath, 1, kRecordSize);
  s.PcbRecord = rec;
  dropFileUnread_ = false;
  s.ConnectSpeed = UpperCase(Trim(Field(rec, pcboard::kConnectSpeed)));
  s.PortSpeed = Trim(Field(rec, pcboard::kPortSpeed));
  if (s.ConnectSpeed.empty()) throw ProgramEnd{};  // the BBS gave no caller: end silently

  for (const pcboard::Switch& sw : pcboard::kSwitches) s.*sw.value = MinusOneFlag(Field(rec, sw.at));
  s.SysopFlag = Trim(Field(rec, pcboard::kSysop));
  s.ErrorCorrected = Field(rec, pcboard::kErrorCorrected) == "-1" ? 1 : 0;
  bool graphics = Field(rec, pcboard::kGraphics) == "Y";
  s.GraphicsText = graphics ? "Y" : "N";
  s.AnsiMode = graphics ? -1 : 0;
  s.NodeChat = Field(rec, pcboard::kNodeChat);
  s.UserRecord = RecordInt16(rec, pcboard::kUserRecord.offset);
  s.FirstName = Trim(Field(rec, pcboard::kFirstName));
  s.CallerPassword = Trim(Field(rec, pcboard::kPassword));
  s.LogonMinutes = RecordInt16(rec, pcboard::kLogonMinutes.offset);
  s.MinutesUsed = RecordInt16(rec, pcboard::kMinutesUsed.offset);
  s.LogonTime = Field(rec, pcboard::kLogonTime);
  s.CallerName = Trim(Field(rec, pcboard::kCallerName));
  s.MinutesAtEntry = RecordInt16(rec, pcboard::kMinutes.offset);
  s.NodeNumber = RecordByte(rec, pcboard::kNode.offset);
  s.ComPort = TextToInt16(Field(rec, pcboard::kComPort));

  // PCBOARD.DAT beside the drop file: line 29 names the user file, line 90
  // says whether the BBS locks records. Lines are taken as they stand, and
  // nothing past line 90 is read, however large the file.
  s.PcboardDatPath = s.DropFilePath.substr(0, s.DropFilePath.size() - 3) + "DAT";
  const std::vector<std::string> dat = platform::ReadTextLines(s.PcboardDatPath, 90, 90);
  s.UsersFilePath = dat[28];
  s.RecordLocking = dat[89] == "-1" ? 1 : 0;

  // A record number outside the user file (below 1, or starting past its end)
  // names no caller: the user-file fields stay empty and 0 rather than take
  // another caller's record or fail the visit.
  const int64_t userFileLength = platform::FileLength(s.UsersFilePath);
  if (s.UserRecord < 1 ||
      static_cast<int64_t>(s.UserRecord - 1) * static_cast<int64_t>(kUserRecordSize) >= userFileLength)
    return;
  const std::string user = platform::ReadRecord(s.UsersFilePath, s.UserRecord, kUserRecordSize);
  s.CallerCity = Trim(Field(user, 25, 24));
  const std::string date = Trim(Field(user, 87, 6));  // YYMMDD
  s.LastCallDate = MidPart(date, 3, 2) + "-" + MidPart(date, 5, 2) + "-" + LeftPart(date, 2);
  s.ExpertMode = Field(user, 98, 1);
  s.SecurityLevel = RecordByte(user, 107);
  s.TimesOn = RecordInt16(user, 108);
  s.PageLength = RecordByte(user, 110);
  s.Uploads = RecordInt16(user, 111);
  s.Downloads = RecordInt16(user, 113);
}

}  // namespace door
