// The game's start-up and the loop that runs its screens.
#include "game/game.h"
#include "game/version.h"

namespace game {

void Game::Text(const std::string& text, int fg, int bg, int row, int col, bool newLine,
                bool centre, bool blink, bool beep) {
  door_.DisplayText(text, static_cast<int16_t>(fg), static_cast<int16_t>(bg), blink ? 1 : 0,
                    beep ? 1 : 0, static_cast<int16_t>(row), static_cast<int16_t>(col),
                    newLine ? 1 : 0, centre ? 1 : 0, 0);
}

Screen Game::StartUp() {
  door::DoorState& s = door_.state;
  s.ProgramTitle = "Trakka";
  s.ProgramVersion = std::string(" Ver ") + kVersion;
  s.ProgramName = "Trakka";
  door_.DoorInit();

  state.Balance = 100.00;
  state.Bet = 2.00;
  // Drawn here too, so a race run before the bet screen was ever entered
  // has real odds instead of paying 0 to one.
  state.Odds = RollOneToFive();

  door_.DetectAnsi();
  if (s.AnsiMode != -1) {
    Text("Must have ansi.sys loaded!", 15, 0, 12, 0, false, true);
    door_.DoorExit("Y");
  }
  return Screen::Welcome;
}

Screen Game::Show(Screen screen) {
  switch (screen) {
    case Screen::Welcome: return WelcomeScreen();
    case Screen::Instructions: return InstructionsScreen();
    case Screen::MainMenu: return MainMenu();
    case Screen::Bet: return BetScreen();
    case Screen::BetConfirm: return BetConfirmScreen();
    case Screen::Score: return ScoreScreen();
    case Screen::HorseMenu: return HorseMenu();
    case Screen::RaceTrack: return RaceTrackScreen();
    case Screen::RunRace: return RunRace();
    case Screen::RaceResult: return RaceResult();
    case Screen::LeaveGame: LeaveGame();
  }
  return Screen::MainMenu;  // not reached: every screen is listed
}

void Game::Run(Screen from) {
  for (Screen s = from;;) s = Show(s);
}

void Game::GameMain() { Run(StartUp()); }

}  // namespace game
