// The horse-race game: its screens and rules on top of the door library.
// Every screen is a member function that draws through the Door, reads an
// answer and returns the screen that comes next; GameMain runs them in a loop,
// so a visit of any length keeps the stack of one screen. The game touches
// nothing but its Door and its GameState. A visit ends only through the Door
// (DoorExit throws door::ProgramEnd); no screen returns to GameMain.
#pragma once

#include <string>
#include <string_view>

#include "door/door.h"
#include "game/game_state.h"

namespace game {

enum class Screen {
  Welcome,
  Instructions,
  MainMenu,
  Bet,
  BetConfirm,
  Score,
  HorseMenu,
  RaceTrack,
  RunRace,
  RaceResult,
  LeaveGame,
};

// The picture of a running horse: two blanks rub out its last place when it
// is drawn two columns on, then the section sign (code page 437 byte 21).
inline const std::string kHorseSprite = std::string("  ") + '\x15';
inline constexpr int kStartColumn = 12;
inline constexpr int kFinishColumn = 64;
inline constexpr int kMarkerColumn = 67;

// Row of horse k's lane on the track.
constexpr int LaneRow(int horse) { return 2 * horse + 5; }

// The stake an answer on the bet screen buys: 2, 5, 10 or 20, or 0 when the
// amount is not allowed (the screen is drawn again with new odds).
double BetForAnswer(std::string_view answer);
// The decimal number an answer begins with, leading blanks skipped; 0 when
// it begins with none.
double LeadingNumber(std::string_view answer);

class Game {
 public:
  explicit Game(door::Door& door) : door_(door) {}

  GameState state;

  // The whole visit: identity, DoorInit, purse, ANSI check, then the screens.
  [[noreturn]] void GameMain();
  // Steps of GameMain before the first screen; ends the visit for a caller
  // without ANSI.
  Screen StartUp();
  // Shows one screen and returns the next.
  Screen Show(Screen screen);
  // Shows screens from the given one until the visit ends.
  [[noreturn]] void Run(Screen from);

  // menu.cpp
  Screen WelcomeScreen();
  Screen InstructionsScreen();
  Screen MainMenu();
  [[noreturn]] Screen LeaveGame();

  // betting.cpp
  Screen BetScreen();
  Screen BetConfirmScreen();
  Screen ScoreScreen();
  double RollOneToFive();

  // horses.cpp
  Screen HorseMenu();
  Screen RaceTrackScreen();

  // race.cpp
  Screen RunRace();
  Screen RaceResult();

 private:
  // DisplayText with the options the game uses; every other argument 0.
  void Text(const std::string& text, int fg, int bg, int row, int col, bool newLine = false,
            bool centre = false, bool blink = false, bool beep = false);

  door::Door& door_;
};

}  // namespace game
