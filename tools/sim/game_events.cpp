#include "tools/sim/game_events.h"

#include "game/game.h"

namespace sim {

void GameEvents::Fresh() {
    state_ = Title;
    lastStepTime_ = 0.0f;
}

platform::io::GameNews GameEvents::Moved(const Game& game) {
    platform::io::GameNews news;
    if (state_ == Launch && game.state != Launch) {
        news.started = true;
        // The reset's own step runs when 10 ms have passed since the last step, which a fresh
        // game took at 0. The same outcome from both means the replay of a game cut here, on a
        // fresh program, steps as the run did.
        const bool stepped = game.lastStepTime != lastStepTime_;
        news.clean = stepped ? game.lastStepTime >= 10.0f : lastStepTime_ == 0.0f;
    }
    if (game.state == ShotDown && state_ != ShotDown) {
        news.ended = true;
        news.startTime = game.startTime;
        news.shotDownTime = game.shotDownTime;
    }
    state_ = game.state;
    lastStepTime_ = game.lastStepTime;
    return news;
}

}  // namespace sim
