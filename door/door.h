// The door library: one Door owns the DoorState and runs every operation of
// the library on the platform services it is given. Operations keep their
// results in DoorState (InputText for input). Implementations are grouped by
// concern in the door/*.cpp files named beside each group.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/command_line.h"
#include "door/door_state.h"
#include "door/platform_services.h"
#include "door/server_file.h"
#include "platform/file_replacement.h"
#include "platform/node_pool.h"

namespace door {

// A drop file's kind (drop_file_forms.h).
enum class ShortFileKind;

// Sysop keys that are served as events rather than read by GetInput.
enum class SysopKey { F3, F4, F5, F7, F8, F9, F10, AltX, AltN, kCount };

class Door {
 public:
  explicit Door(PlatformServices platform);

  DoorState state;  // the shared record, reached directly

  // --- Start-up (startup.cpp) ---
  // The command line main parsed from the process's arguments; without it
  // DoorInit parses the platform's command-line text split at blanks.
  void UseCommandLine(const CommandLine& commandLine) {
    start_.commandLine = commandLine;
    start_.haveCommandLine = true;
  }
  void DoorInit();
  void DetectAnsi();

  // --- The door server (server_visit.cpp) ---
  // With a server file read, DoorInit makes the visit from an RLogin
  // caller's handshake instead of a configuration and drop file; the node
  // is taken in lease, which outlives the door.
  void UseServer(const ServerFile& file, platform::NodeLease& lease) {
    server_.file = file;
    server_.lease = &lease;
  }

  // --- Drop-file readers (read_pcboard.cpp, read_doorsys.cpp, read_callinfo.cpp, read_door32.cpp) ---
  void ReadPcboardSys();
  void ReadDoorSys();
  void ReadCallInfo();
  void ReadDoor32Sys();

  // --- Output (output.cpp) ---
  void DisplayText(std::string text, int16_t foreground, int16_t background, int16_t blink,
                   int16_t beep, int16_t row, int16_t column, int16_t newLine, int16_t centre,
                   int16_t letterCase);
  void NewLines(int16_t count);
  void ClearScreen();
  void SendAnsiMusic(const std::string& notes);
  void DelaySeconds(uint16_t seconds);
  // The one path of the door's bytes to the caller (none in local mode).
  void SendToCaller(std::string_view bytes);
  // Before the door waits: what the line holds back goes to the caller and
  // the local console is painted.
  void Present();

  // --- Boxes and lines (boxes.cpp) ---
  void DrawFrame(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style,
                 int16_t borderFg, int16_t borderBg, int16_t fillFg, int16_t fillBg,
                 int16_t fillChar, int16_t shadow, std::string title);
  void DrawLine(int16_t row, int16_t column, int16_t length, std::string direction,
                int16_t endStyle, int16_t lineStyle, int16_t endFg, int16_t endBg,
                int16_t lineFg, int16_t lineBg);

  // --- Input and carrier watch (input.cpp) ---
  void GetInput(int16_t maximum);
  void KeyboardTimeout(float since);
  [[noreturn]] void CarrierLost();

  // --- Prompts and file display (prompts.cpp) ---
  void PressEnter();
  void PressEnterOrExit();
  void DisplayFile(const std::string& fileName);

  // --- Pacing (pacing.cpp) ---
  // Ends a frame of an animation begun at frameStart (a Now() reading): sends
  // what is pending, paints the local console and waits, serving events, until
  // seconds after frameStart. Returns the time the next frame begins.
  double PaceFrame(double frameStart, double seconds);

  // --- Time limit and status lines (status.cpp) ---
  void StatusUpdate();
  void StatusUpdate(const platform::ClockReading& now);  // on a reading already taken
  void ToggleHelpLines();

  // --- Sysop keys, chat and shell (sysop.cpp) ---
  void TogglePrinterFlag();
  void TogglePageBell();
  void SysopShell();
  void ToggleCallerAlarm();
  [[noreturn]] void DumpCaller();
  void ToggleLocalDisplay();
  void SysopChat();
  void ToggleSysopExit();
  void ToggleSysopNext();

  // --- Top-ten bulletin (top_ten.cpp) ---
  void UpdateTopTen(double score);
  void OfferTopTen();

  // --- Return to the BBS (door_exit.cpp) ---
  [[noreturn]] void DoorExit(const std::string& answer);

  // --- Error trap (error_trap.cpp) ---
  // Runs body with every RunTimeError handed to ErrorTrap; ProgramEnd passes through.
  void RunTrapped(const std::function<void()>& body);
  // Reports the error, logs it and ends the visit through DoorExit; returns
  // only for error 5, which is passed over.
  void ErrorTrap(int errorNumber);

  // --- Random numbers for the game (events.cpp) ---
  void Randomize();  // seed from the time of day
  double Rnd();      // uniform in [0, 1)

  // --- Events (events.cpp) ---
  // The checkpoint between two steps: serves a pending signal, carrier loss,
  // sysop key and timer tick. Does nothing once DoorExit has begun. The
  // second form judges the tick on a reading the caller already took; it
  // returns true when a sysop key's handler ran (time has passed since).
  void ServeEvents();
  bool ServeEvents(const platform::ClockReading& now);
  void EnableKeyEvent(SysopKey key, bool on);
  void EnableAllKeyEvents(bool on);
  void StartTimer();  // next tick 30 s from now
  void StopTimer();
  void ArmCarrierEvent(bool on);
  bool CarrierEventArmed() const { return events_.carrierArmed; }
  // Seconds until the next timer tick (<0 when stopped), from a clock reading.
  double SecondsToTimerTick(double now) const;
  // A key for GetInput read by ServeEvents, if any (empty when none).
  std::string TakeLocalKey();
  // Waits for input without spinning: at most maxSeconds, less when the timer
  // is due sooner than now (a Now() reading); paints the local console first.
  void WaitForInput(double maxSeconds, double now);
  // The node's status record for the console's list of nodes.
  void PublishStatus();
  bool Exiting() const { return ending_.exiting; }

  terminal::Screen& screen() { return p_.console.screen(); }
  double Now() { return p_.clock.Now().SecondsSinceMidnight(); }
  // One ring of the sysop's bell on the local console.
  void LocalBell() { p_.console.Bell(); }
  // The host is stopping the door or the caller has hung up.
  bool VisitEnding() { return p_.waiter.StopRequested() || p_.line.CarrierLost() != 0; }

 private:
  // How ShowText shows a text, by name: DisplayText's ten numbers as fields;
  // a field left out is off, or 0 (the foreground 7, grey).
  struct TextLayout {
    int fg = 7, bg = 0;
    int row = 0, col = 0;  // 0: where the output stands
    bool newLine = false, centre = false, blink = false, beep = false;
    int letterCase = 0;  // 1 upper, -1 lower
  };
  // The library's own output: DisplayText under named fields.
  void ShowText(std::string text, const TextLayout& layout);

  PlatformServices p_;

  // --- output.cpp: DisplayText's bytes of one piece, its capacity kept, so
  // a race's pieces allocate nothing (nothing DisplayText calls comes back
  // to it) ---
  std::string piece_;

  // --- events.cpp: the sysop keys served as events, the 30-second timer,
  // the carrier watch, and local keys read ahead for GetInput ---
  struct Events {
    bool keyEnabled[static_cast<int>(SysopKey::kCount)] = {};
    bool timerOn = false;
    double timerDue = 0;  // seconds since midnight of the next tick
    bool carrierArmed = false;
    std::vector<std::string> localKeys;  // short: a deque would hold 576 bytes while empty
  } events_;

  // --- door_exit.cpp, set by error_trap.cpp too: the ending under way ---
  struct Ending {
    bool exiting = false;     // from here on no event is served
    int pendingError = 0;     // an error number for DoorExit's log line
    std::string pendingNote;  // what the failed step left (a kept copy), logged with it
  } ending_;

  // --- error_trap.cpp ---
  struct Trap {
    bool trapping = false;     // the report and its DoorExit are running
    std::string message;       // shown by the report, then emptied
    int number = 0;            // the most recent error, passed over or not
  } trap_;
  [[noreturn]] void EndAfterSecondFailure();
  // Appends "Jambix: ERROR # n<where> ON date AT time" to JAMBIX.ERR (the
  // trap names the line, DoorExit's closing entry does not), then the
  // pending note, if any, as "Jambix: <note>".
  void LogError(int errorNumber, const std::string& where);

  // --- output.cpp ---
  // The whole local console (status rows too) cleared in grey on black.
  void BlankLocalConsole();
  // The status rows blanked, the text window opened above them and homed with
  // the cursor shown, and the status lines drawn.
  void OpenLocalTextWindow();

  // --- input.cpp ---
  // KeyboardTimeout on a clock reading already taken; true when it reopened the line.
  bool KeyboardTimeoutAt(float since, double now);
  void RubOutLocal();

  // --- status.cpp ---
  // The time account from a clock reading (no drawing, no warning); true
  // once it has run, so DoorExit never hands back an account never made.
  int AccountTime(const platform::ClockReading& now);
  bool timeAccounted_ = false;
  // The sysop's key legend drawn afresh (a switch's mark changed), whether
  // or not it was showing; ShowHelpLines(false) puts the status lines back.
  void ShowHelpLegend();
  void ShowHelpLines(bool show);

  // --- top_ten.cpp ---
  // The score files' old versions and the sweep of dead doors' temporaries
  // are left for the end of the visit: the caller waiting for the top-ten
  // offer is not kept for the file system's bookkeeping.
  platform::ReplaceBatch replaceBatch_;

  // --- startup.cpp ---
  struct Start {
    CommandLine commandLine;
    bool haveCommandLine = false;
  } start_;

  // --- server_visit.cpp ---
  struct Server {
    std::optional<ServerFile> file;
    platform::NodeLease* lease = nullptr;
  } server_;
  void ServerInit();
  // The one plain line a caller the server will not serve gets, logged as
  // why, then the hang-up.
  [[noreturn]] void RefuseCaller(const std::string& line, const std::string& why);
  void LogServer(const std::string& what);

  // --- drop_file_start.cpp and the readers, read by door_exit.cpp ---
  // A reader's first steps: the four kind flags, the file marked unread, and
  // the ending for a file below its minimum length.
  void BeginDropFile(ShortFileKind kind, int64_t minimumBytes);
  [[noreturn]] void EndForShortDropFile(ShortFileKind kind);
  // From a reader's start until it has the drop file's bytes in hand. While
  // it holds, DoorExit never writes the file: one that was missing, or could
  // not be opened or read (no read permission, no descriptors left, a failing
  // disk), stays exactly as the BBS left it instead of being made up from
  // fields never read. (One read and removed later is still written, and a
  // failure to write it is an error.)
  bool dropFileUnread_ = false;
  // Lines of a text drop file whose number did not fit its field, as read,
  // by line number: written back so (the visit ends with error 6).
  std::map<size_t, std::string> unconvertedLines_;
};

}  // namespace door
