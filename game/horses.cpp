// Backing a horse: the horse menu's single key, then the track with the
// stake and odds and the last chance to change horses.
#include <array>

#include "door/number_forms.h"
#include "door/text_case.h"
#include "game/game.h"

namespace game {

Screen Game::HorseMenu() {
  static const std::array<const char*, kHorses> kNames = {
      "1. Thunder  ", "2. Silver   ", "3. Trigger  ", "4. Flash    ", "5. Quickie  ",
  };
  door_.ClearScreen();
  door_.NewLines(1);
  Text("If you haven't placed a BET - Default BET is $2.00 or your Last Bet!", 11, 0, 4, 0,
       true, true);
  door_.DrawFrame(8, 30, 16, 49, 4, 13, 0, 0, 0, 32, 0, "Horse Menu");
  for (int k = 1; k <= kHorses; ++k) Text(kNames[static_cast<size_t>(k - 1)], 14, 0, 9 + k, 35);
  Text("What Horse will win? (1 to 5) or (Q) for menu! ", 15, 0, 18, 18);
  door_.GetInput(1);

  const std::string answer = door::UpperCase(door_.state.InputText);
  if (answer.size() == 1 && answer[0] >= '1' && answer[0] <= '5') {
    state.PickedHorse = static_cast<int16_t>(answer[0] - '0');
    return Screen::RaceTrack;
  }
  if (answer == "Q") return Screen::MainMenu;
  door_.ClearScreen();
  Text("There are only five horses, pick 1,2,3,4 or 5 or Q to return?", 15, 0, 15, 15);
  door_.PressEnter();
  return Screen::HorseMenu;
}

Screen Game::RaceTrackScreen() {
  door_.ClearScreen();
  // Every horse starts inside the left border; none is drawn until its lane
  // is first redrawn by the race.
  state.HorseCol.fill(kStartColumn);
  Text("You Picked Horse #" + door::NumberText(state.PickedHorse), 14, 0, 2, 32, false, false,
       true);
  Text("The Winning odds are" + door::NumberText(state.Odds) + " to one!", 15, 0, 3, 27);
  door_.DrawFrame(5, 11, 17, 71, 4, 15, 0, 0, 0, 32, 0, "Race Track");
  for (int k = 1; k <= kHorses; ++k) {
    Text("Horse " + std::to_string(k) + "!", 13, 0, LaneRow(k), 2);
    if (k < kHorses)
      door_.DrawLine(static_cast<int16_t>(LaneRow(k) + 1), 15, 49, "H", 0, 1, 15, 0, 15, 0);
  }
  door_.DrawLine(6, kFinishColumn, 11, "V", 0, 1, 12, 0, 12, 0);
  Text("You bet $" + door::NumberText(state.Bet) + " Dollars", 11, 0, 18, 31);
  Text("Want to change your horse? <Enter=N> ", 13, 0, 21, 24);
  door_.GetInput(0);
  if (door::UpperCase(door_.state.InputText) == "Y") return Screen::HorseMenu;
  door_.PressEnter();
  return Screen::RunRace;
}

}  // namespace game
