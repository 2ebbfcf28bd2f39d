// The error trap: every run-time error of the visit comes here. Error 5 is
// passed over; any other is reported on both screens, logged in JAMBIX.ERR
// and ends the visit through DoorExit. A failure while the report or its
// DoorExit runs never leads back into them: what can still be done is done
// and the program ends once.
#include "door/door.h"
#include "door/error_messages.h"
#include "door/number_forms.h"
#include "door/program_end.h"
#include "platform/file_operations.h"
#include "platform/run_time_error.h"

namespace door {

void Door::RunTrapped(const std::function<void()>& body) {
  int number = 0;
  try {
    body();
    return;
  } catch (const platform::RunTimeError& e) {
    number = e.number;
    ending_.pendingNote = e.note;
  }
  // A 5 is passed over where it is raised; one that reaches here has already
  // abandoned the body, which cannot be resumed, so the visit ends in order
  // (no report, no log line). Two rounds at most: the second is the trap's.
  for (int round = 0; round < 2; ++round) {
    try {
      ErrorTrap(number);
      DoorExit("Y");
    } catch (const platform::RunTimeError& e) {
      number = e.number;
      if (!e.note.empty()) ending_.pendingNote = e.note;
    }
  }
  EndAfterSecondFailure();
}

void Door::ErrorTrap(int errorNumber) {
  trap_.number = errorNumber;
  trap_.message = ErrorMessageFor(errorNumber);
  if (errorNumber == platform::err::kIllegalFunctionCall) return;
  if (trap_.trapping) EndAfterSecondFailure();
  trap_.trapping = true;
  ending_.pendingError = errorNumber;

  try {
    if (!trap_.message.empty()) {
      ShowText(trap_.message, {.fg = 12, .newLine = true, .beep = true});
      trap_.message.clear();
    }
    NewLines(1);
    ShowText("A fatal ERROR has occurred. DOOR program terminated.", {.fg = 12, .newLine = true});
    ShowText("Error # " + SignedDecimal(errorNumber) + " in Line #" + SignedDecimal(0) +
                    " in program Jambix", {.fg = 12, .newLine = true});
    NewLines(1);
    LogError(errorNumber, " in Line" + PrintedNumber(0));
  } catch (const platform::RunTimeError&) {
    // The log cannot be written: the caller still goes back through DoorExit.
  }
  // An error during start-up comes before any status update: the caller's
  // remaining time is still handed back, not an account never made.
  if (!timeAccounted_) AccountTime(p_.clock.Now());
  DoorExit("Y");
}

void Door::LogError(int errorNumber, const std::string& where) {
  const platform::ClockReading now = p_.clock.Now();
  std::string entry = "Jambix: ERROR # " + PrintedNumber(errorNumber) + where + " ON " + platform::DateText(now) +
                      " AT " + platform::TimeText(now) + "\r\n";
  if (!ending_.pendingNote.empty()) entry += "Jambix: " + ending_.pendingNote + "\r\n";
  platform::AppendToFile("JAMBIX.ERR", entry);
  ending_.pendingNote.clear();
}

void Door::EndAfterSecondFailure() {
  ending_.exiting = true;
  if (state.LocalMode == 0) {
    try {
      p_.line.Close();
      p_.line.Release();
    } catch (const platform::RunTimeError&) {
    }
  }
  throw ProgramEnd{};
}

}  // namespace door
