// The caller's usual steps through a Trakka visit on a DoorProcess, each key
// typed once its prompt is on the caller's screen, and the node folder the
// built door runs in. A step that fails says which prompt never came; the
// test adds what the door wrote on standard error.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

// DoorSysLines' remote caller on COM1, the port a DoorProcess maps to its pty.
std::vector<std::string> Com1DoorSys();
// trakka.cfg (the drop file's path line, the BBS, the sysop) and DOOR.SYS.
void WriteNode(const TempDir& node, const std::vector<std::string>& doorSys,
               const std::string& dropPathLine = "DOOR.SYS");

// The welcome box, Enter, no instructions: at the main menu.
::testing::AssertionResult ToMainMenu(DoorProcess& door);
// From the main menu: a race on the horse, kept: at the race's "to Continue".
::testing::AssertionResult ToRaceStart(DoorProcess& door, char horse);
// From the main menu: Q, and no to the top-ten list; the goodbye follows.
::testing::AssertionResult QuitWithoutTopTen(DoorProcess& door);

}  // namespace testing_support
