// PCBOARD.SYS's 128-byte record: where each field the door reads lies, so
// the reader and DoorExit's in-place patch name one place for each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "door/door_state.h"

namespace door::pcboard {

constexpr size_t kRecordSize = 128;

struct Field {
  size_t offset, width;
};

// The sysop's four switches, "-1" on and " 0" off, read and written back.
struct Switch {
  Field at;
  int16_t DoorState::*value;
};
constexpr Switch kSwitches[] = {{{0, 2}, &DoorState::LocalDisplay},
                                {{2, 2}, &DoorState::PrinterOn},
                                {{4, 2}, &DoorState::PageBell},
                                {{6, 2}, &DoorState::CallerAlarm}};

constexpr Field kSysop{8, 1};           // written back
constexpr Field kErrorCorrected{9, 2};
constexpr Field kGraphics{11, 1};       // written back
constexpr Field kNodeChat{12, 1};       // written back
constexpr Field kPortSpeed{13, 5};
constexpr Field kConnectSpeed{18, 5};
constexpr Field kUserRecord{23, 2};
constexpr Field kFirstName{25, 15};
constexpr Field kPassword{40, 12};
constexpr Field kLogonMinutes{52, 2};
constexpr Field kMinutesUsed{54, 2};    // written back
constexpr Field kLogonTime{56, 5};
constexpr Field kCallerName{84, 25};
constexpr Field kMinutes{109, 2};       // read as the minutes at entry, written back as the minutes left
constexpr Field kNode{111, 1};
constexpr Field kComPort{125, 1};

}  // namespace door::pcboard
