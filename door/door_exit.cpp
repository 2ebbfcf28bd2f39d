// DoorExit: the goodbye, the drop file written back in its own layout, the
// pending error's log line, the serial line given back, the end.
// PCBOARD.SYS is patched in place (only its first 128 bytes, only the fields
// the door owns); DOOR.SYS and CALLINFO.BBS are written complete beside the
// original and renamed over it, so the BBS finds the old file or the new one,
// never half of one. DOOR32.SYS is left exactly as the host wrote it. The
// password goes to the drop file and nowhere else.
#include <map>

#include "door/door.h"
#include "door/doorsys_layout.h"
#include "door/drop_file_forms.h"
#include "door/number_forms.h"
#include "door/pcboard_layout.h"
#include "door/program_end.h"
#include "door/text_case.h"
#include "platform/file_operations.h"
#include "platform/file_replacement.h"
#include "platform/run_time_error.h"

namespace door {
namespace {

// Blanks that centre a text of this length on 80 columns (measured at most
// 78 characters), halves to the even neighbour.
std::string CentringPad(const std::string& measured) {
  size_t length = LeftPart(measured, 78).size();
  return std::string(static_cast<size_t>(RoundHalfEven((80.0 - static_cast<double>(length)) / 2)), ' ');
}

// The lines, each ended by CR LF; a line whose number did not fit its field
// when read (kept, by line number) goes back as the BBS wrote it, not as
// the 0 the field was left at.
std::string Lines(const std::vector<std::string>& lines, const std::map<size_t, std::string>& kept) {
  std::string out;
  size_t n = 0;
  for (const std::string& line : lines) {
    const auto found = kept.find(++n);
    out += (found != kept.end() ? found->second : line) + "\r\n";
  }
  return out;
}

std::string PcboardRecord(const DoorState& s) {
  using namespace pcboard;
  std::string rec = s.PcbRecord;
  rec.resize(kRecordSize, ' ');
  auto put = [&rec](Field at, const std::string& text) { PutRecordText(rec, at.offset, at.width, text); };
  for (const Switch& sw : kSwitches) put(sw.at, s.*sw.value == -1 ? "-1" : " 0");
  put(kSysop, s.SysopFlag);
  put(kGraphics, s.GraphicsText);
  put(kNodeChat, s.NodeChat);
  PutRecordInt16(rec, kMinutesUsed.offset, s.MinutesUsed);
  PutRecordInt16(rec, kMinutes.offset, s.MinutesLeft);
  return rec;
}

std::string CallInfoText(const DoorState& s, const std::string& timeNow,
                         const std::map<size_t, std::string>& kept) {
  return Lines({s.CallerName, CallInfoCodeFromSpeed(s.ConnectSpeed, s.PortSpeed), s.CallerCity,
                Decimal(s.SecurityLevel), Decimal(s.MinutesLeft), s.GraphicsText, s.CallerPassword,
                Decimal(s.UserRecord), Decimal(s.MinutesUsed), timeNow, s.LogonTime,
                s.ConferenceList, SignedDecimal(s.FilesToday), RealWithBlank(s.MaxDailyK),
                RealWithBlank(s.DailyK), s.CallInfoLine16, s.HomePhone, s.CallInfoDate,
                s.ExpertMode, s.Protocol, s.LastScanDate, SignedDecimal(s.TimesOn),
                Decimal(s.PageLength), s.CallInfoLine24, Decimal(s.Uploads), Decimal(s.Downloads),
                s.CallInfoLine27, s.LocalMode == 1 ? "LOCAL" : "REMOTE", s.ComPortText,
                s.CallInfoLine30},
               kept);
}

}  // namespace

void Door::DoorExit(const std::string& answer) {
  ending_.exiting = true;  // from here on no event is served
  DoorState& s = state;

  if (UpperCase(answer) == "Y") {
    NewLines(2);
    // The pad centres from column 1; line breaks keep the column, so after a
    // text that stopped mid-line (a centred one stops at 80) the goodbye
    // would start there and wrap.
    ShowText(CentringPad("Thank YOU FOR USING " + s.ProgramTitle) + "Thank you for using ", {.fg = 14, .col = 1});
    ShowText(s.ProgramTitle, {.fg = 12, .newLine = true});
    NewLines(1);
    const std::string bbs = Trim(s.BbsName);
    ShowText(CentringPad("PLEASE WAIT WHILE " + bbs + " RELOADS.") + "Please wait while ", {.fg = 11});
    ShowText(bbs, {.fg = 13});
    ShowText(" reloads.", {.fg = 11});
    ShowText(" ", {.fg = 15, .newLine = true});
    NewLines(2);
  }

  // Outside the trap a failure goes to it (which reports it and comes back
  // here); on the trap's behalf the remaining steps still run and the
  // failure's number is what the log line names.
  auto step = [&](const std::function<void()>& action) {
    try {
      action();
    } catch (const platform::RunTimeError& e) {
      if (!trap_.trapping) throw;
      ending_.pendingError = e.number;
      if (!e.note.empty()) ending_.pendingNote = e.note;
    }
  };

  step([&] {
    if (dropFileUnread_) return;
    if (s.DropPcboard == 1) {
      platform::PatchFile(s.DropFilePath, 0, PcboardRecord(s));
    } else if (s.DropCallInfo == 1) {
      platform::ReplaceFile(s.DropFilePath,
                            CallInfoText(s, platform::HourMinuteText(p_.clock.Now()), unconvertedLines_));
    } else if (s.DropDoorSys == 1) {
      platform::ReplaceFile(s.DropFilePath, Lines(DoorSysLines(s), unconvertedLines_));
    }
    // DOOR32.SYS: hosts never read it back, so it stays as they wrote it.
    // No kind set: the error came before any reader began, and there is no
    // drop file of the BBS's to give back. A file never read (missing, or
    // its open or read failed) is left as it is.
  });

  if (ending_.pendingError != 0) {
    step([&] { LogError(ending_.pendingError, ""); });
  }

  if (s.LocalMode == 0) {
    step([&] {
      p_.line.Close();
      p_.line.Release();
    });
  }
  throw ProgramEnd{};
}

}  // namespace door
