// The game's variables for one visit. One instance lives for the whole run;
// it starts zeroed and GameMain gives it its first values. Amounts and odds
// are whole numbers in every reachable state.
#pragma once

#include <array>
#include <cstdint>

namespace game {

inline constexpr int kHorses = 5;

struct GameState {
  double Balance = 0;  // the score, in dollars; may become negative
  double Bet = 0;      // 2, 5, 10 or 20 once started
  double Odds = 0;     // 1 to 5 once drawn
  int16_t PickedHorse = 0;                    // 1 to 5
  std::array<int16_t, kHorses> HorseCol{};    // picture column of horses 1-5 (index horse - 1)
  int16_t Winner = 0;                         // 0 while a race runs

  int16_t& Col(int horse) { return HorseCol[static_cast<size_t>(horse - 1)]; }
};

}  // namespace game
