#include <stdexcept>

#include "door/door.h"

namespace door {

void Door::TogglePrinterFlag() { throw std::logic_error("not built yet"); }
void Door::TogglePageBell() { throw std::logic_error("not built yet"); }
void Door::SysopShell() { throw std::logic_error("not built yet"); }
void Door::ToggleCallerAlarm() { throw std::logic_error("not built yet"); }
void Door::DumpCaller() { throw std::logic_error("not built yet"); }
void Door::ToggleLocalDisplay() { throw std::logic_error("not built yet"); }
void Door::SysopChat() { throw std::logic_error("not built yet"); }
void Door::ToggleSysopExit() { throw std::logic_error("not built yet"); }
void Door::ToggleSysopNext() { throw std::logic_error("not built yet"); }

}  // namespace door
