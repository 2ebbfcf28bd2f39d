#include "tests/support/visit_steps.h"

#include <initializer_list>

#include "tests/support/drop_fixtures.h"

namespace testing_support {
namespace {

struct Step {
  const char* keys;    // typed first (nothing when null)
  const char* prompt;  // then waited for
};

::testing::AssertionResult Steps(DoorProcess& door, std::initializer_list<Step> steps) {
  for (const Step& step : steps) {
    if (step.keys != nullptr) door.Type(step.keys);
    if (!door.WaitForText(step.prompt)) return ::testing::AssertionFailure() << "no \"" << step.prompt << "\"";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

std::vector<std::string> Com1DoorSys() {
  std::vector<std::string> drop = DoorSysLines();
  drop[0] = "COM1:";
  return drop;
}

void WriteNode(const TempDir& node, const std::vector<std::string>& doorSys, const std::string& dropPathLine) {
  node.Write("trakka.cfg", CrLfText({dropPathLine, "Harbour Lights", "Sam", "Sysop"}));
  node.Write("DOOR.SYS", CrLfText(doorSys));
}

::testing::AssertionResult ToMainMenu(DoorProcess& door) {
  return Steps(door, {{nullptr, "to Continue"}, {"\r", "Would you like instructions"},
                      {"n\r", "Please make a selection?"}});
}

::testing::AssertionResult ToRaceStart(DoorProcess& door, char horse) {
  const std::string pick(1, horse);
  return Steps(door, {{"2\r", "What Horse will win?"}, {pick.c_str(), "Want to change your horse?"},
                      {"\r", "to Continue"}});
}

::testing::AssertionResult QuitWithoutTopTen(DoorProcess& door) {
  auto shown = Steps(door, {{"q\r", "Would you like to see the Top Ten List?"}});
  if (shown) door.Type("n");
  return shown;
}

}  // namespace testing_support
