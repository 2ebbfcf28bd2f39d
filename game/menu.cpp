// The frame of a visit: the welcome box, the instructions page, the main
// menu and the orderly way out.
#include <array>
#include <string>

#include "door/text_case.h"
#include "game/game.h"

namespace game {

Screen Game::WelcomeScreen() {
  // Drawn over whatever the start-up left: no clearing first.
  door_.DrawFrame(6, 25, 10, 54, 3, 14, 0, 0, 1, 32, 0, "");
  Text("Welcome to the Trakka Game!", 15, 1, 8, 27);
  door_.NewLines(1);
  Text("Sysop: " + door_.state.SysopName, 11, 0, 17, 0, true, true);
  door_.PressEnter();
  door_.ClearScreen();
  Text("Would you like instructions " + door_.state.FirstName + "? ", 13, 0, 12, 5);
  door_.GetInput(0);
  return door::UpperCase(door_.state.InputText) == "Y" ? Screen::Instructions
                                                       : Screen::MainMenu;
}

Screen Game::InstructionsScreen() {
  static const std::array<std::string, 17> kLines = {
      "The main menu offers the option to place a bet - go to races - see",
      "the high scores - see your current score - get help - go to bbs. You",
      "are now in the - get help - option!",
      std::string(19, ' '),
      "You are given $100.00 each time you enter the door, but if you lose it",
      "it all - your name will show in the high score bulletin with $0.00 until",
      "you actually win at least $100.00 or go into the door and exit, then your",
      "high score will show $100.00",
      std::string(49, ' '),
      "First you place a bet - the default bet is $2.00 - you can bet $5.00 - ",
      "$10.00 or $20.00. After placing your bet you are brought to the Horse",
      "Menu. You then select the winning horse - at the same time, the winning",
      "odds are automatically selected and displayed to you. When you select",
      "the winning horse, the race track is then displayed immediately and",
      "then you see that the race will start in five seconds.",
      std::string(26, ' '),
      "You either win/lose and are brought back to the Main Menu!",
  };
  door_.ClearScreen();
  int row = 2;
  for (const std::string& line : kLines) Text(line, 14, 0, row++, 6);
  door_.PressEnter();
  return Screen::MainMenu;
}

Screen Game::MainMenu() {
  static const std::array<const char*, 6> kItems = {
      "1. Place your bets!",  "2. Go to the Races!",  "3. See high scores!",
      "4. View your score!",  "5. Get Instructions!", "Q. Go back to BBS!",
  };
  door_.ClearScreen();
  door_.DrawFrame(6, 27, 15, 56, 2, 14, 1, 1, 1, 32, 0, "Main Menu");
  int row = 8;
  for (const char* item : kItems) Text(item, 15, 1, row++, 32);
  Text("Please make a selection? ", 13, 0, 17, 29);
  door_.GetInput(0);

  const std::string answer = door::UpperCase(door_.state.InputText);
  if (answer == "1") return Screen::Bet;
  if (answer == "2") return Screen::HorseMenu;
  if (answer == "3") {
    door_.ClearScreen();
    door_.OfferTopTen();
    return Screen::MainMenu;
  }
  if (answer == "4") return Screen::Score;
  if (answer == "5") return Screen::Instructions;
  if (answer == "Q") return Screen::LeaveGame;
  return Screen::MainMenu;  // anything else redraws the menu, without a message
}

Screen Game::LeaveGame() {
  door::DoorState& s = door_.state;
  door_.UpdateTopTen(state.Balance);
  door_.OfferTopTen();
  door_.ClearScreen();
  Text(s.ProgramTitle + s.ProgramVersion, 15, 0, 6, 0, false, true);
  door_.NewLines(1);
  Text("Thank you for playing the races!", 14, 0, 8, 0, false, true);
  door_.NewLines(1);
  Text(door::Trim(s.BbsName), 13, 0, 10, 0, false, true);
  door_.NewLines(1);
  door_.NewLines(1);
  door_.NewLines(1);
  door_.DoorExit("Y");
}

}  // namespace game
