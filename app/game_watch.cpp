// The game's rules as the framework's replay journal and -trace see them: the frames that start
// and end a game, and each frame's state as the simulator's trace line. Linked into the game's
// programs, which it joins by the static object below: the game's own code does not change.
#include "platform/framework/game_watch.h"
#include "app/globals.h"
#include "game/game.h"
#include "tools/sim/game_events.h"
#include "tools/sim/trace.h"

namespace {

class Watch final : public platform::framework::GameWatch {
  public:
    Watch() { platform::framework::SetGameWatch(this); }
    ~Watch() override { platform::framework::SetGameWatch(nullptr); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    void Created() override { events_.Fresh(); }
    platform::io::GameNews Moved() override { return events_.Moved(*GameInstance); }
    void TraceLine(long frame, DWORD clock, std::string& line) override {
        sim::FormatTraceLine(*GameInstance, static_cast<std::uint64_t>(frame), clock, false, line);
    }

  private:
    sim::GameEvents events_;
};

// Frame moves happen only while a device, and so GameInstance, exists.
Watch watch;

}  // namespace
