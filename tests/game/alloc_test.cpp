// A steady-state frame allocates nothing: every operator new in this program is counted.
#include "platform/instrument/allocation_counter.h"
#include "tests/game/game_fixture.h"

namespace {

using AllocationTest = GameFixture;

TEST_F(AllocationTest, PlayingFramesDoNotAllocate) {
    StartGame();
    game->bird.energy = 1 << 30;  // hits do not end the game
    const int keySets[][2] = {{VK_LEFT, VK_UP}, {VK_RIGHT, 0}, {VK_DOWN, VK_RIGHT}, {VK_UP, 0}};
    // The baseline is read after StartGame, so set-up and launch may allocate; only the 5000
    // frames count.
    const long before = instrument::AllocationCount();
    int waves = 0;
    float lastWave = game->lastWaveTime;
    for (int frame = 0; frame < 5000; ++frame) {
        const int* keys = keySets[(frame / 90) % 4];
        win32host::ReleaseAllKeys();
        win32host::SetKeyHeld(keys[0], true);
        if (keys[1] != 0) win32host::SetKeyHeld(keys[1], true);
        Frame();
        if (game->lastWaveTime != lastWave) {
            lastWave = game->lastWaveTime;
            ++waves;
        }
    }
    // Read before the first EXPECT, so that nothing gtest allocates is counted.
    const long during = instrument::AllocationCount() - before;
    EXPECT_EQ(during, 0);
    EXPECT_EQ(game->state, Playing);
    // 5000 frames of 16 ms are 80 seconds; at the starting interval of about 6788 ms that is time
    // for 11 waves.
    EXPECT_GE(waves, 10) << "the run covered many waves";
}

}  // namespace
