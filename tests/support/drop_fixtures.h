// Drop files as a BBS writes them, built from their layouts: a remote and a
// local DOOR.SYS caller, a CALLINFO.BBS caller at any speed code, a
// PCBOARD.SYS record with its PCBOARD.DAT and a user file of several records.
// Bytes a reader does not use are filled with a pattern so a write-back that
// disturbs them shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Lines joined, each ended by CR LF.
std::string CrLfText(const std::vector<std::string>& lines);

// 52 lines of a caller on COM2: at 2400; local puts COM0: on line 1.
std::vector<std::string> DoorSysLines(bool local = false);
// 11 lines of DOOR32.SYS: comm type and handle as given, 38400 baud, ANSI,
// user record 17, "Jane Doe" alias "JD", security 50, 45 minutes, node 3.
std::vector<std::string> Door32Lines(int commType = 2, int handle = 5);
// 30 lines of a remote caller on COM1 whose line 2 holds speedCode.
std::vector<std::string> CallInfoLines(const std::string& speedCode = "0");

struct PcboardSysFields {
  std::string display = "-1", printer = " 0", pageBell = "-1", alarm = " 0";
  std::string sysopFlag = " ", errorCorrected = "-1", graphics = "Y", nodeChat = "N";
  std::string portSpeed = "19200", connectSpeed = " 2400";
  int16_t userRecord = 2;
  std::string firstName = "JANE", password = "SECRET42";
  int16_t logonMinutes = 872, minutesUsed = 10;
  std::string logonTime = "14:32", callerName = "JANE DOE";
  int16_t minutesLeft = 60;
  uint8_t node = 3;
  std::string comPort = "1";
};
// The 128-byte record.
std::string PcboardSysRecord(const PcboardSysFields& f = {});

// 90 lines: line 29 the user file's path, line 90 the record-locking flag.
std::string PcboardDatText(const std::string& usersFilePath, const std::string& lockingLine = "-1");

struct UserRecordFields {
  std::string city = "SPRINGFIELD";
  std::string lastCall = "900314";  // YYMMDD
  std::string expert = "Y";
  uint8_t security = 20;
  int16_t timesOn = 100;
  uint8_t pageLength = 23;
  int16_t uploads = 4, downloads = 9;
};
// Records of 400 bytes, numbered from 1 in order.
std::string UserFileBytes(const std::vector<UserRecordFields>& records);

}  // namespace testing_support
