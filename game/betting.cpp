// The caller's money and the stake: the bet screen (which also fixes the
// odds), its confirmation, the score screen and the one-to-five draw.
#include <algorithm>
#include <cmath>

#include "door/decimal_to_double.h"
#include "door/number_forms.h"
#include "door/text_case.h"
#include "game/game.h"

namespace game {

double LeadingNumber(std::string_view answer) {
  size_t i = answer.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  if (answer[i] == '+' || answer[i] == '-') negative = answer[i++] == '-';
  auto isDigit = [&](size_t k) { return k < answer.size() && answer[k] >= '0' && answer[k] <= '9'; };
  const size_t start = i;
  bool digits = false;
  for (; isDigit(i); ++i) digits = true;
  if (i < answer.size() && answer[i] == '.') {
    for (++i; isDigit(i); ++i) digits = true;
  }
  if (!digits) return 0;  // "-", "." and text are not numbers
  // No exponent here: "5e3" is 5. Hundreds of digits are infinity, far above
  // any stake; a fraction too small to hold is 0.
  const double v = door::DecimalToDouble(answer.substr(start, i - start));
  return negative ? -v : v;
}

double BetForAnswer(std::string_view answer) {
  const double v = LeadingNumber(answer);
  if (v <= 2) return 2;
  if (v == 5) return 5;
  if (v == 10) return 10;
  if (v >= 20) return 20;
  return 0;
}

double Game::RollOneToFive() {
  // Re-seeded from the clock before every single draw.
  door_.Randomize();
  const double r = door_.Rnd();
  // A generator is promised to stay in [0, 1); the clamp keeps a lane index
  // in range whatever it returns.
  return std::clamp(std::floor(r * 5) + 1, 1.0, 5.0);
}

Screen Game::BetScreen() {
  door_.ClearScreen();
  state.Odds = RollOneToFive();
  door_.DrawLine(7, 17, 50, "H", 0, 2, 1, 0, 1, 0);
  door_.DrawLine(9, 17, 50, "H", 0, 2, 1, 0, 1, 0);
  Text("This is where you place your bet!", 11, 0, 8, 25);
  Text("Minimum bet is $2.00!", 15, 0, 12, 32);
  Text("You can bet $2.00 - $5.00 - $10.00 or $20.00!", 11, 0, 14, 19);
  Text("Enter Amount to bet or (Q) for Menu (Enter=2)? ", 15, 0, 18, 18, false, false, false,
       true);
  door_.GetInput(0);

  const std::string& answer = door_.state.InputText;
  if (door::UpperCase(answer) == "Q") return Screen::MainMenu;
  const double bet = BetForAnswer(answer);
  if (bet == 0) return Screen::Bet;  // not allowed: drawn again, with new odds
  state.Bet = bet;
  return Screen::BetConfirm;
}

Screen Game::BetConfirmScreen() {
  door_.ClearScreen();
  door_.NewLines(1);
  Text("Your bet is $" + door::NumberText(state.Bet), 14, 0, 12, 0, true, true);
  Text("Use (E) to change your bet!", 15, 0, 16, 28);
  door_.DrawLine(17, 28, 27, "H", 0, 2, 13, 0, 13, 0);
  door_.PressEnterOrExit();
  return door::UpperCase(door_.state.InputText) == "E" ? Screen::Bet : Screen::HorseMenu;
}

Screen Game::ScoreScreen() {
  door_.ClearScreen();
  Text("Your current score " + door_.state.FirstName + " Is $" + door::NumberText(state.Balance),
       14, 0, 14, 23);
  door_.DrawLine(15, 23, 36, "H", 0, 2, 15, 0, 15, 0);
  door_.PressEnter();
  return Screen::MainMenu;
}

}  // namespace game
