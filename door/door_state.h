// The one record the game and the door library share for the whole run.
// Every int and float starts at 0 and every text empty. Texts hold code page
// 437 bytes. Minus-one flags (-1 on, 0 off) and plus-one flags (1 on, 0 off)
// are different conventions and are never merged: the -1 flags are written
// back to PCBOARD.SYS as "-1" and " 0". The int64 counts are the ones the
// door only carries from a text drop file back to it, never computing with
// them: they hold what the BBS wrote, past 16 bits too (TextToCarriedCount).
#pragma once

#include <cstdint>
#include <string>

namespace door {

struct DoorState {
  // Identity, set by the game before DoorInit.
  std::string ProgramTitle, ProgramVersion, ProgramName;

  // Configuration file.
  std::string DropFilePath;  // trimmed, upper-cased
  std::string BbsName, SysopFirstName, SysopLastName, SysopName;

  // Drop-file kind (plus-one flags) and related paths.
  int16_t DropPcboard = 0, DropDoorSys = 0, DropCallInfo = 0, DropDoor32 = 0;
  std::string PcboardDatPath, UsersFilePath;
  std::string PcbRecord;  // the 128-byte PCBOARD.SYS record as read

  // Connection.
  int16_t ComPort = 0;
  std::string ComPortText, ConnectSpeed, PortSpeed, BaudText;
  int64_t DataBits = 0;
  int16_t ErrorCorrected = 0;  // plus-one
  int16_t LocalMode = 0;       // plus-one
  int16_t CommType = 0;        // DOOR32.SYS line 1: 0 local, 1 serial, 2 telnet socket
  int32_t CommHandle = 0;      // DOOR32.SYS line 2
  int16_t CharsetChoice = 0;   // --charset: 0 cp437, 1 utf-8, 2 auto
  std::string BbsTag;          // a door server's caller: the tag of the caller's BBS; else empty
  int16_t LocalAsked = 0;      // --local (plus-one): DOOR32.SYS comm type 0 is a local visit

  // The caller as the BBS describes them.
  std::string CallerName, FirstName, CallerCity, HomePhone, DataPhone;
  std::string CallerPassword;  // only ever written back to the drop file
  std::string CallerAlias, BirthDate;
  int16_t SecurityLevel = 0, TimesOn = 0;
  int64_t UserRecord = 0;
  std::string LastCallDate, CallInfoDate, LastCallTime, LastScanDate, ExpireDate, ExpertMode;
  int64_t PageLength = 0, DefaultColor = 0;
  std::string Protocol, ConferenceList, UserComment;
  int16_t Uploads = 0, Downloads = 0;
  int64_t FilesToday = 0, MaxDailyFiles = 0;
  double DailyK = 0, MaxDailyK = 0, TotalKUp = 0, TotalKDown = 0;
  int64_t DoorsOpened = 0, MessagesLeft = 0, TimeCredits = 0;
  int16_t NodeNumber = 0;
  int16_t RecordLocking = 0;  // plus-one
  std::string AnsiNgFlag, MainPath, GenPath, DropSysopName, EventTime;
  std::string NodeChat;  // one character
  int64_t ConferenceNumber = 0;
  std::string CallInfoLine16, CallInfoLine24, CallInfoLine27, CallInfoLine30;

  // Console switches (minus-one flags) and the sysop's flag.
  int16_t LocalDisplay = 0, PrinterOn = 0, PageBell = 0, CallerAlarm = 0;
  std::string SysopFlag;  // "", " ", "N" or "X"

  // Time accounts.
  int16_t MinutesAtEntry = 0;
  std::string LogonTime;  // "HH:MM"
  int16_t LogonMinutes = 0;
  std::string SecondsLeft;  // DOOR.SYS line 18, carried unchanged
  int16_t StartMinutes = 0;
  float IdleSince = 0;
  int16_t MinutesInDoor = 0, MinutesUsed = 0, TimeAdjust = 0, MinutesLeft = 0;
  int16_t WarnState = 0, HelpShown = 0;

  // Screen and input.
  int16_t AnsiMode = 0;  // minus-one
  std::string GraphicsText;
  int16_t CurRow = 0, CurCol = 0;
  std::string InputText;
  int16_t PauseInput = 0, ChatActive = 0;
  std::string TopTenHeader;

  // Fixed strings, built by BuildFixedStrings at start-up.
  std::string EscChar, ResetSeq, ClearSeq, CrLf, KeyUp, KeyDown, KeyLeft, KeyRight;
};

// Fills the fixed strings of a DoorState.
void BuildFixedStrings(DoorState& s);

}  // namespace door
