// Which frames start and end a game, read from the Game after each frame move: the replay
// journal's results as the rules keep them, and the simulator's check of them.
#pragma once

#include <cstdint>

#include "platform/io/journal_recorder.h"

class Game;

namespace sim {

class GameEvents {
  public:
    // A new game: constructed, reset, on its title screen.
    void Fresh();
    // After each frame move of game.
    platform::io::GameNews Moved(const Game& game);

  private:
    std::int32_t state_ = 0;
    float lastStepTime_ = 0.0f;
};

}  // namespace sim
