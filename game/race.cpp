// The race and its settlement: one random horse two columns on per step
// until one reaches the finish, then the winner circle or the loser box, and
// the way home for a caller who is broke.
#include "door/number_forms.h"
#include "game/game.h"

namespace game {
namespace {

// A race of about a hundred steps lasts about five seconds on a fast line
// or the local screen; a slower line sets its own pace.
constexpr double kStepSeconds = 0.05;

}  // namespace

Screen Game::RunRace() {
  double step = door_.Now();
  for (;;) {
    state.Winner = 0;
    const int k = static_cast<int>(RollOneToFive());
    state.Col(k) = static_cast<int16_t>(state.Col(k) + 2);
    // Lanes k..5 are redrawn; lanes above the mover are left as they stand.
    for (int j = k; j <= kHorses; ++j) Text(kHorseSprite, 15, 0, LaneRow(j), state.Col(j));
    for (int j = 1; j <= kHorses; ++j) {
      if (state.Col(j) != kFinishColumn) continue;
      state.Winner = static_cast<int16_t>(j);
      Text("*" + std::to_string(j) + "*", 15, 0, LaneRow(j), kMarkerColumn, false, false, true);
      door_.PressEnter();
      return Screen::RaceResult;
    }
    step = door_.PaceFrame(step, kStepSeconds);
  }
}

Screen Game::RaceResult() {
  door_.ClearScreen();
  if (state.Winner == state.PickedHorse) {
    const double won = state.Bet * state.Odds;
    state.Balance += won;
    door_.NewLines(1);
    Text("You won $" + door::NumberText(won) + " Dollars", 13, 0, 6, 0, true, true, true);
    door_.DrawFrame(9, 15, 15, 65, 2, 15, 4, 15, 4, 32, 0, "Winner Circle");
    Text("CONGRATULATIONS - YOU'RE A WINNER!", 15, 4, 12, 23);
    door_.NewLines(1);
    Text("Your balance is $" + door::NumberText(state.Balance), 11, 0, 17, 0, true, true);
    door_.PressEnter();
    return Screen::MainMenu;
  }

  state.Balance -= state.Bet;
  door_.DrawFrame(9, 15, 15, 65, 2, 11, 0, 9, 0, 32, 0, "Loser Box");
  door_.NewLines(1);
  Text("SORRY - You Lost Your $" + door::NumberText(state.Bet) + " Dollars", 15, 0, 12, 24);
  door_.NewLines(1);
  Text("Your balance is $" + door::NumberText(state.Balance), 13, 0, 17, 0, true, true);
  door_.PressEnter();
  door_.ClearScreen();
  if (state.Balance > 0) return Screen::MainMenu;

  // Broke: one column wider than the result boxes.
  door_.DrawFrame(9, 15, 15, 66, 2, 15, 4, 15, 4, 32, 0, "");
  Text("You lost all your money for this game - goodbye!", 15, 4, 12, 17);
  door_.PressEnter();
  return Screen::LeaveGame;
}

}  // namespace game
