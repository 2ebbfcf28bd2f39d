// The door server's visit: an RLogin caller on the door's standard input
// and output, made from the client's handshake and the server file with no
// drop file (nothing is written back). The handshake must come whole within
// kHandshakeSeconds, else the connection closes with nothing written. A
// caller the server does not know (tag, secret or address) and a caller
// who finds every node busy get one plain line and the hang-up; each is
// logged in JAMBIX.ERR. An admitted caller gets the protocol's one NUL and
// then the visit, raw 8-bit, as on any line.
#include <string>

#include "door/door.h"
#include "door/program_end.h"
#include "door/server_admission.h"
#include "door/text_case.h"
#include "platform/clock.h"
#include "platform/file_operations.h"
#include "platform/run_time_error.h"
#include "terminal/rlogin.h"

namespace door {
namespace {

constexpr double kHandshakeSeconds = 10;
constexpr char kUnknownBbs[] = "This door server does not know your BBS.";

std::string TwoDigits(int n) { return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)}; }

// The speed after the terminal type's '/', when it is a number.
std::string SpeedOf(const terminal::RloginHandshake& h) {
  const size_t slash = h.terminal.find('/');
  if (slash == std::string::npos) return "";
  const std::string speed = h.terminal.substr(slash + 1);
  if (speed.empty() || speed.size() > 7) return "";
  for (char c : speed)
    if (c < '0' || c > '9') return "";
  return speed;
}

}  // namespace

void Door::LogServer(const std::string& what) {
  try {
    const platform::ClockReading now = p_.clock.Now();
    platform::AppendToFile("JAMBIX.ERR", "Jambix: SERVER " + what + " ON " + platform::DateText(now) + " AT " +
                                             platform::TimeText(now) + "\r\n");
  } catch (const platform::RunTimeError&) {
    // An unwritable log must not keep the caller on the line.
  }
}

void Door::RefuseCaller(const std::string& line, const std::string& why) {
  LogServer(why);
  // The protocol's NUL first, so that every client shows the line.
  p_.line.Send(std::string(1, '\0') + line + "\r\n");
  p_.line.Release();
  throw ProgramEnd{};
}

void Door::ServerInit() {
  DoorState& s = state;
  const ServerFile& f = *server_.file;
  s.BbsName = f.bbsName;
  s.SysopFirstName = f.sysopFirstName;
  s.SysopLastName = f.sysopLastName;
  s.SysopName = s.SysopFirstName + " " + s.SysopLastName;
  s.CharsetChoice = f.charset;
  // What no drop file tells, as for a DOOR32.SYS caller: the local display
  // on, the switches off, the logon the door's own start.
  s.DataBits = 8;
  s.LocalDisplay = -1;
  s.PrinterOn = s.PageBell = s.CallerAlarm = 0;
  s.GraphicsText = "N";
  s.LogonMinutes = s.StartMinutes;
  s.LogonTime = TwoDigits(s.StartMinutes / 60) + ":" + TwoDigits(s.StartMinutes % 60);
  s.MinutesAtEntry = f.minutes;
  s.SecurityLevel = 10;

  p_.transport.OpenRlogin();
  const std::string address = p_.transport.PeerAddress();
  const std::string from = address.empty() ? "a connection of no address" : address;
  terminal::RloginHandshake handshake;
  if (!p_.transport.ReadRloginHandshake(kHandshakeSeconds, handshake)) {
    LogServer("NO RLOGIN HANDSHAKE FROM " + from);
    p_.line.Release();
    throw ProgramEnd{};
  }
  const ServerCaller caller = AdmitCaller(f, handshake, address);
  if (!caller.admitted) RefuseCaller(kUnknownBbs, "REFUSED " + from + ": " + caller.reason);
  if (!server_.lease->Take(f.firstNode, f.lastNode)) {
    const int nodes = f.lastNode - f.firstNode + 1;
    RefuseCaller("All " + std::to_string(nodes) + " nodes are busy; please try again later.",
                 "ALL " + std::to_string(nodes) + " NODES BUSY FOR " + caller.name + " OF " + caller.tag);
  }
  s.NodeNumber = server_.lease->Node();
  s.CallerName = caller.name;
  s.BbsTag = caller.tag;
  const std::string speed = SpeedOf(handshake);
  s.BaudText = s.PortSpeed = s.ConnectSpeed = speed.empty() ? "38400" : speed;
  s.ComPort = 1;
  s.ComPortText = "COM1:";
  p_.line.Send(std::string(1, '\0'));
}

}  // namespace door
