/*
 * Checks the rules of play: what a reset keeps, when steps and waves happen, where projectiles
 * start and head, and how hits end a game. Tests drive the Game either through whole frames of the
 * fixture or by calling Step and LaunchWave directly, and often write its fields to reach a
 * situation quickly. Clock, keys and rand are all under the test's control, which is why many
 * expected values are exact. Step's argument governs movement and throttling, while waves go by
 * the host clock, so a direct Step usually needs At first.
 */
#include <cmath>
#include <vector>

#include "tests/game/game_fixture.h"

namespace {

using GameTest = GameFixture;

// A plain TEST, because the fixture's SetUp calls Reset and would hide what the constructor alone
// leaves behind. The bird's hit box is still 0 wide here; it gets its size from Reset.
TEST(GameConstruction, TitleWithZeroTableAndNullHandles) {
    const Game g;
    EXPECT_EQ(g.state, Title);
    ASSERT_EQ(g.ammo.size(), 512u);
    EXPECT_EQ(g.ammoPerWave, 256);
    for (const Ammo& a : g.ammo) {
        ASSERT_EQ(a.position.x, 0.0f);
        ASSERT_EQ(a.speed, 0.0f);
        ASSERT_EQ(a.energy, 0);
    }
    EXPECT_EQ(g.bird.hitBox.width, 0);
    EXPECT_EQ(g.birdMesh, nullptr);
    EXPECT_EQ(g.ammoMesh, nullptr);
    EXPECT_EQ(g.groundMesh, nullptr);
    EXPECT_EQ(g.groundTexture, nullptr);
    EXPECT_EQ(g.font, nullptr);
    EXPECT_EQ(g.sprite, nullptr);
    EXPECT_TRUE(g.birdMaterials.empty());
    EXPECT_TRUE(g.ammoMaterials.empty());
}

TEST_F(GameTest, ResetOfTheDefaultField) {
    EXPECT_EQ(game->waveInterval, 6788.22509765625f);
    EXPECT_EQ(game->jitter, 0.89999998f);
    EXPECT_EQ(game->ammoSpeed, 1.0f);
    EXPECT_EQ(game->lastWaveTime, 1000.0f);
    EXPECT_EQ(game->startTime, 1000.0f);

    // What a reset keeps and what it parks.
    game->ammo[7].heading = Vec2{0.6f, 0.8f};
    // These fields are given values a reset would not produce, so the checks below can tell a kept
    // field from a rewritten one. State and lastStepTime are among those kept: callers of Reset
    // have to set the state themselves.
    game->ammo[7].energy = 1;
    game->ammo[7].hitBox = HitBox{3, 4, 0, 0};
    game->ammo[7].speed = 1;
    game->lastStepTime = 5555;
    game->shotDownTime = 4444;
    game->state = ShotDown;
    game->currentBank = 1;
    game->bird.heading = Vec2{1, 0};
    At(2000);
    game->Reset(800, 800, 1.0f);
    EXPECT_EQ(game->ammo[7].position.x, -700.0f);
    EXPECT_EQ(game->ammo[7].position.y, -700.0f);
    EXPECT_EQ(game->ammo[7].speed, 0.0f);
    EXPECT_EQ(game->ammo[7].heading.x, 0.6f);
    EXPECT_EQ(game->ammo[7].energy, 1);
    EXPECT_EQ(game->ammo[7].hitBox.x, 3);
    EXPECT_EQ(game->lastStepTime, 5555.0f);
    EXPECT_EQ(game->shotDownTime, 4444.0f);
    EXPECT_EQ(game->state, ShotDown);
    EXPECT_EQ(game->currentBank, 0);
    EXPECT_EQ(game->startTime, 2000.0f);
    EXPECT_EQ(game->bird.position.x, 400.0f);
    EXPECT_EQ(game->bird.heading.x, 0.0f);
    EXPECT_EQ(game->bird.hitBox.x, 400);
    EXPECT_EQ(game->bird.hitBox.height, 15);
    EXPECT_EQ(game->bird.energy, 1);
    EXPECT_TRUE(game->bird.alive);
}

// The interval is six diagonals over the speed; the root is of the exact integer sum.
TEST_F(GameTest, WaveIntervalFollowsFieldAndSpeed) {
    // 640 by 480 has a diagonal of exactly 800, so the interval is 6 x 800 = 4800, and doubling
    // the speed halves it. For 4097 the sum is 33570818, and floats of that size are 4 apart.
    struct Case {
        std::int32_t width, height;
        float speed;
        float interval;
    } const cases[] = {
        {800, 800, 1.0f, 6788.22509765625f},
        {800, 800, 2.0f, 3394.112548828125f},
        {640, 480, 1.0f, 4800.0f},
        // 2 x 4097^2 is no float: rounding the sum first would give 34764.1953.
        {4097, 4097, 1.0f, 34764.19921875f},
    };
    for (const Case& c : cases) {
        game->Reset(c.width, c.height, c.speed);
        EXPECT_EQ(game->waveInterval, c.interval)
            << c.width << " x " << c.height << " at speed " << c.speed;
    }
}

TEST_F(GameTest, ThrottleSkipsBelowTenMsAndRunsAtTen) {
    game->state = Playing;
    game->lastStepTime = 20000;
    game->bird.heading = Vec2{1, 0};
    At(30000);  // a wave is overdue
    const auto before = SimulationBits(*game);
    // 9.5 ms after the last step is under the limit of 10. The clock already reads 30000, so a
    // wave launched ahead of the throttle would show up in the compared bits.
    EXPECT_FALSE(game->Step(20009.5f));
    EXPECT_EQ(SimulationBits(*game), before) << "a skipped step changes nothing, not even waves";
    EXPECT_TRUE(game->Step(20010.0f));
    EXPECT_EQ(game->lastStepTime, 20010.0f);
    EXPECT_EQ(game->currentBank, 1) << "the overdue wave came with the step that ran";
    EXPECT_EQ(game->lastWaveTime, 30000.0f);
    // 10 ms x 0.1 is one unit of travel, times the bird's speed of 0.9. The expression keeps this
    // grouping because the comparison is exact and another order could round differently.
    EXPECT_EQ(game->bird.position.x, 400.0f + 1.0f * ((20010.0f - 20000.0f) * 0.1f) * 0.9f);
}

TEST_F(GameTest, LaunchFrameMovesNothingAfterALongPause) {
    // Leave a first game with the bird flying and a wave in the air, then sit on the title.
    StartGame();
    Hold({VK_RIGHT, VK_UP});
    for (int i = 0; i < 500; ++i) Frame();
    ASSERT_EQ(game->currentBank, 1);
    game->state = Title;
    At(clock + 3600000);
    StartGame();
    // Shows that the bird and the projectiles stayed put in a step that really ran, not because
    // the throttle skipped it. Reset keeps lastStepTime, so that step may span the whole pause;
    // what holds everything still is that the reset clears the bird's heading and the projectiles'
    // speeds.
    EXPECT_EQ(game->lastStepTime, static_cast<float>(clock)) << "the launch frame's step ran";
    EXPECT_EQ(game->bird.position.x, 400.0f);
    EXPECT_EQ(game->bird.position.y, 400.0f);
    for (const Ammo& a : game->ammo) {
        ASSERT_EQ(a.position.x, -700.0f);
        ASSERT_EQ(a.position.y, -700.0f);
    }
}

TEST_F(GameTest, FirstWaveComesStrictlyAfterOneInterval) {
    StartGame();  // reset at 1032
    const float due = game->lastWaveTime + game->waveInterval;
    ASSERT_EQ(due, 1032.0f + 6788.22509765625f);
    // A reading equal to the due time (as a float) launches nothing; the next millisecond does.
    const std::uint32_t lastQuiet = static_cast<std::uint32_t>(std::floor(due));
    // The due time is 1032 + 6788.225 = 7820.225, so 7820 is the last whole millisecond without a
    // wave.
    At(lastQuiet);
    EXPECT_TRUE(game->Step(static_cast<float>(lastQuiet)));
    EXPECT_EQ(game->currentBank, 0);
    // Ten milliseconds on rather than one, since a step any closer to the previous one would be
    // throttled and launch nothing.
    At(lastQuiet + 10);
    EXPECT_TRUE(game->Step(static_cast<float>(lastQuiet + 10)));
    EXPECT_EQ(game->currentBank, 1);
}

TEST_F(GameTest, WaveLayoutAndBanks) {
    game->LaunchWave();
    ASSERT_EQ(game->currentBank, 1);
    for (std::size_t s = 0; s < 256; ++s) {
        ASSERT_EQ(game->ammo[s].position.x, -700.0f) << "bank 0 still parked, slot " << s;
        ASSERT_EQ(game->ammo[s].speed, 0.0f);
    }
    // A bank is 256 slots: the first 128 are spread along x, the other 128 along y. The spacing is
    // 2 x 800 x i / 256 in integer division, so i = 1 gives 6 and i = 127 gives 793. Even slots
    // start beyond the far side at 800 + depth, odd ones beyond the near side at -depth, with a
    // whole depth from 0 to 39.
    auto checkBank = [&](std::size_t base) {
        for (int i = 0; i < 128; ++i) {
            const float along = static_cast<float>(1600 * i / 256);
            const Ammo& edge = game->ammo[base + static_cast<std::size_t>(i)];
            const Ammo& side = game->ammo[base + 128 + static_cast<std::size_t>(i)];
            EXPECT_EQ(edge.position.x, along) << "slot " << base + i;
            EXPECT_EQ(side.position.y, along) << "slot " << base + 128 + i;
            const float edgeDepth = i % 2 == 0 ? edge.position.y - 800 : -edge.position.y;
            const float sideDepth = i % 2 == 0 ? side.position.x - 800 : -side.position.x;
            EXPECT_TRUE(edgeDepth >= 0 && edgeDepth <= 39 && edgeDepth == std::floor(edgeDepth))
                << "slot " << base + i << " y " << edge.position.y;
            EXPECT_TRUE(sideDepth >= 0 && sideDepth <= 39 && sideDepth == std::floor(sideDepth))
                << "slot " << base + 128 + i << " x " << side.position.x;
            for (const Ammo* a : {&edge, &side}) {
                EXPECT_NEAR(a->heading.x * a->heading.x + a->heading.y * a->heading.y, 1.0f, 1e-6f);
                EXPECT_EQ(a->speed, 1.0f);
                EXPECT_EQ(a->energy, 1);
            }
        }
    };
    checkBank(256);
    EXPECT_EQ(game->ammo[256 + 127].position.x, 793.0f);
    EXPECT_EQ(game->ammo[256 + 1].position.x, 6.0f);

    // Let the first wave fly, then launch the second (bank 0) and the third (bank 1 again).
    game->state = Playing;
    // Only the time passed to Step advances; the host clock stays at 1000. The wave therefore
    // flies for 4.8 seconds while no further wave falls due, and the launches below stay under the
    // test's control.
    for (int i = 1; i <= 300; ++i) game->Step(1000.0f + 16.0f * static_cast<float>(i));
    game->LaunchWave();
    EXPECT_EQ(game->currentBank, 0);
    checkBank(0);
    // A copy, taken before the third launch, so that the byte comparison can show the older bank
    // neither moved nor was refilled.
    const std::vector<Ammo> second(game->ammo.begin(), game->ammo.begin() + 256);
    game->LaunchWave();
    EXPECT_EQ(game->currentBank, 1);
    checkBank(256);
    for (std::size_t s = 0; s < 256; ++s) {
        ASSERT_EQ(std::memcmp(&game->ammo[s], &second[s], sizeof(Ammo)), 0)
            << "the third wave leaves the second's slot " << s;
    }
}

// The worked headings of the default field. The rand state is chosen so that the draws of the
// slot in question (depth, then x, then y) come out as the case needs.
TEST_F(GameTest, WorkedHeadings) {
    struct Case {
        int i;  // slot within the far/near half of the bank
        int depth;
        int kx;
        int ky;
        Vec2 spawn;
        Vec2 heading;
    };
    // The heading is the unit vector from the spawn to the bird at (400, 400), plus 0.9 x (kx,
    // ky), normalised again. From (0, 820) the unit vector is (400, -420) / 580 = (0.68966,
    // -0.72414). With k = (-3, 1) it becomes (-2.01034, 0.17586), of length 2.01802, which gives
    // (-0.99620, 0.08715). The jitter can thus outweigh the aim and send a projectile away from
    // the bird.
    const Case cases[] = {
        {0, 20, 0, 0, {0, 820}, {0.68966f, -0.72414f}},
        {0, 20, -3, 1, {0, 820}, {-0.99620f, 0.08715f}},
        {64, 20, -3, 0, {400, 820}, {-0.93775f, -0.34731f}},
        {64, 20, 0, -3, {400, 820}, {0, -1}},
        {63, 20, 0, -2, {393, -20}, {0.02082f, -0.99978f}},
        {63, 20, 0, -1, {393, -20}, {0.16460f, 0.98636f}},
    };
    std::vector<int> series;
    win32host::ResetRand();
    for (int n = 0; n < 400000; ++n) series.push_back(crt::rand());
    for (const Case& c : cases) {
        // Each slot takes three draws, so slot i begins 3 x i draws into the wave. The loop looks
        // for a number of draws to skip that puts the wanted triple there. A remainder of 5 stands
        // for k + 3, so k runs from -3 to 1. About one position in 1000 matches, which 400000
        // draws cover amply.
        const std::size_t at = 3 * static_cast<std::size_t>(c.i);
        std::size_t skip = 0;
        for (; skip + at + 2 < series.size(); ++skip) {
            if (series[skip + at] % 40 == c.depth && series[skip + at + 1] % 5 == c.kx + 3 &&
                series[skip + at + 2] % 5 == c.ky + 3) {
                break;
            }
        }
        ASSERT_LT(skip + at + 2, series.size());
        // Replays the sequence up to the place found. Reset runs between here and the launch, so
        // it must not draw from rand, or the slot would get other numbers.
        win32host::ResetRand();
        for (std::size_t n = 0; n < skip; ++n) crt::rand();
        game->Reset(800, 800, 1.0f);
        game->LaunchWave();
        const Ammo& a = game->ammo[256 + static_cast<std::size_t>(c.i)];
        EXPECT_EQ(a.position.x, c.spawn.x) << "slot " << c.i;
        EXPECT_EQ(a.position.y, c.spawn.y) << "slot " << c.i;
        EXPECT_NEAR(a.heading.x, c.heading.x, 6e-6f) << "slot " << c.i << " k " << c.kx << c.ky;
        EXPECT_NEAR(a.heading.y, c.heading.y, 6e-6f) << "slot " << c.i << " k " << c.kx << c.ky;
    }
}

TEST_F(GameTest, HitTestAtTheStartOfTheStep) {
    struct Case {
        Vec2 at;
        bool hits;
    };
    const Case cases[] = {
        {{400, 400}, true},     {{413.9f, 414.99f}, true}, {{414, 400}, false},
        {{399.9f, 400}, false}, {{400, 415}, false},
    };
    for (const Case& c : cases) {
        game->Reset(800, 800, 1.0f);
        game->state = Playing;
        // Reset keeps lastStepTime. Without this line every case after the first would find 1016
        // there, and its step at 1016 would be throttled.
        game->lastStepTime = 0;
        PlaceAmmo(300, c.at.x, c.at.y);
        At(1016);
        EXPECT_TRUE(game->Step(1016.0f));
        EXPECT_EQ(game->state, c.hits ? ShotDown : Playing) << c.at.x << "," << c.at.y;
        EXPECT_EQ(game->bird.alive, !c.hits);
    }
}

TEST_F(GameTest, HitStepStillMovesClampsAndRecordsTheTime) {
    game->state = Playing;
    game->lastStepTime = 1000;
    game->bird.position = Vec2{799.5f, 400};
    // The hit test uses the box, which a step brings up to date only after moving, so a bird
    // placed by hand needs its box set as well. With x at 799 the box spans 799 to 812 and catches
    // both projectiles. In 20 ms the bird then moves 1.8 units to 801.3, past the edge at 800.
    game->bird.hitBox.x = 799;
    game->bird.heading = Vec2{1, 0};
    PlaceAmmo(10, 805, 410);
    game->ammo[10].heading = Vec2{0, 1};
    game->ammo[10].speed = 1;
    PlaceAmmo(11, 800, 401);
    At(1020);
    EXPECT_TRUE(game->Step(1020.0f));
    EXPECT_EQ(game->state, ShotDown);
    EXPECT_EQ(game->bird.energy, 0) << "two hits leave the energy at 0";
    EXPECT_FALSE(game->bird.alive);
    EXPECT_EQ(game->bird.position.x, 800.0f) << "moved and clamped to the edge";
    EXPECT_EQ(game->bird.hitBox.x, 800);
    EXPECT_EQ(game->shotDownTime, 1020.0f);
    EXPECT_EQ(game->ammo[10].position.y, 412.0f) << "a projectile that hits flies on";
    EXPECT_EQ(game->ammo[10].energy, 1);

    // Energy above the damage is reduced instead.
    game->Reset(800, 800, 1.0f);
    game->state = Playing;
    game->bird.energy = 3;
    PlaceAmmo(0, 405, 405);
    PlaceAmmo(1, 406, 406);
    At(5000);
    game->Step(5000.0f);
    EXPECT_EQ(game->bird.energy, 1);
    EXPECT_TRUE(game->bird.alive);
    EXPECT_EQ(game->state, Playing);
}

TEST_F(GameTest, HoldingEnterThroughTheEndOfAGame) {
    StartGame();
    Hold({VK_RETURN});
    Frame();
    PlaceAmmo(5, 400, 400);
    // With Enter held, each state between the hit and the new game lasts one frame. Playing
    // appears twice to show that the held key does not end the new game, and it puts the new start
    // time one frame back.
    const GameState expected[] = {ShotDown, BackToTitle, Title, Launch, Playing, Playing};
    for (GameState state : expected) {
        Frame();
        EXPECT_EQ(game->state, state) << "frame " << clock;
    }
    EXPECT_EQ(game->startTime, static_cast<float>(clock - 16)) << "the new game began a frame ago";
    EXPECT_EQ(game->ammo[5].position.x, -700.0f);
}

TEST_F(GameTest, SteeringOnTheTitleLeavesNoTrace) {
    Hold({VK_LEFT});
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(game->bird.heading.x, -1.0f);
    EXPECT_EQ(game->bird.position.x, 400.0f);
    Hold({VK_RETURN});
    Frame();
    Hold({});
    Frame();
    // One frame more than StartGame takes, so that a heading left over from the title would have
    // had a step in which to move the bird.
    Frame();
    EXPECT_EQ(game->bird.heading.x, 0.0f);
    EXPECT_EQ(game->bird.position.x, 400.0f);
}

// Collects the bank each wave fills, in launch order, over a run of games.
struct WaveRecorder {
    std::vector<std::vector<Ammo>> waves;
    // To be called in the frame of the launch: currentBank then names the bank just filled. The
    // slots are copied, so later flight or refilling does not alter the record.
    void Take(const Game& g) {
        const auto base = g.ammo.begin() + 256 * g.currentBank;
        waves.emplace_back(base, base + 256);
    }
};

TEST_F(GameTest, KthWaveIsTheSameWhicheverGameItFallsInto) {
    // Plays one game per entry, each lasting until that many waves have come. The rand sequence
    // restarts once per run and not per game, so the waves of later games continue it.
    auto run = [&](std::vector<int> wavesPerGame) -> std::vector<std::vector<Ammo>> {
        win32host::ResetRand();
        At(1000);
        game = std::make_unique<Game>();
        game->Reset(800, 800, 1.0f);
        WaveRecorder recorder;
        for (int waves : wavesPerGame) {
            StartGame();
            // The bird is in a corner before the first wave: 6788 ms at 0.09 units per ms is about
            // 610, or 432 on each axis of a diagonal, more than the 400 it has. Every wave is then
            // aimed at the same spot, whichever game it falls into.
            Hold({VK_LEFT, VK_UP});
            game->bird.energy = 1 << 30;  // survive long enough
            int seen = 0;
            float lastWave = game->lastWaveTime;
            while (seen < waves) {
                Frame();
                if (game->lastWaveTime != lastWave) {
                    lastWave = game->lastWaveTime;
                    recorder.Take(*game);
                    ++seen;
                }
            }
            // Ends the game by a hit. Overwriting slot 0 does no harm to the result, as the
            // recorder already holds its copy of the wave.
            PlaceAmmo(0, game->bird.position.x, game->bird.position.y);
            game->bird.energy = 1;
            Frame();
            Frame();
            EXPECT_EQ(game->state, ShotDown);
            game->state = Title;
        }
        return recorder.waves;
    };
    const auto oneGame = run({4});
    const auto split = run({1, 2, 1});
    ASSERT_EQ(oneGame.size(), 4u);
    ASSERT_EQ(split.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t s = 0; s < 256; ++s) {
            const Ammo& a = oneGame[k][s];
            const Ammo& b = split[k][s];
            ASSERT_EQ(a.position.x, b.position.x) << "wave " << k << " slot " << s;
            ASSERT_EQ(a.position.y, b.position.y) << "wave " << k << " slot " << s;
            ASSERT_EQ(a.heading.x, b.heading.x) << "wave " << k << " slot " << s;
            ASSERT_EQ(a.heading.y, b.heading.y) << "wave " << k << " slot " << s;
        }
    }
}

// The clock wraps after 2^32 ms. Play goes on: steps resume at once, the next wave comes on
// schedule, and the score counts across the wrap.
TEST_F(GameTest, ClockWrapDoesNotFreezePlay) {
    const std::uint32_t resetAt = 4294967296u - 3000u;
    // StartGame takes two frames of 16 ms, so the reset falls exactly on resetAt, 3000 ms before
    // the wrap.
    At(resetAt - 32);
    game = std::make_unique<Game>();
    game->Reset(800, 800, 1.0f);
    StartGame();
    bool wrapped = false;
    int framesAfterWrap = 0;
    float lastX = game->bird.position.x;
    std::uint32_t waveClock = 0;
    while (framesAfterWrap < 400) {
        // Fly right from shortly before the wrap; the opposite key stops the bird again.
        if (clock > 4294967296u - 400u || clock < 1500u) {
            Hold({VK_RIGHT});
        } else if (clock < 1516u) {
            Hold({VK_LEFT});
        } else {
            Hold({});
        }
        Frame();
        if (clock < 16) wrapped = true;
        if (!wrapped) continue;
        ++framesAfterWrap;
        // The first frame past the wrap is let off, as its time is far below the last step's. From
        // the second frame on, every frame must step.
        if (framesAfterWrap >= 2) {
            ASSERT_EQ(game->lastStepTime, static_cast<float>(clock)) << "step ran at " << clock;
        }
        // The bird flies right for about 1900 ms, some 170 units from x = 400. It stays clear of
        // the edge at 800, where clamping would stop x from growing.
        if (framesAfterWrap >= 2 && framesAfterWrap < 90) {  // until the stop
            ASSERT_GT(game->bird.position.x, lastX) << "bird moves at " << clock;
        }
        lastX = game->bird.position.x;
        if (waveClock == 0 && game->currentBank == 1) waveClock = clock;
    }
    ASSERT_EQ(game->state, Playing);
    // The wave was due 6788 ms after the reset, 3788 ms after the wrap; readings before the wrap
    // were floats 256 ms apart, so allow that much.
    EXPECT_GT(waveClock, 3788u - 256u);
    EXPECT_LT(waveClock, 3788u + 256u);

    PlaceAmmo(0, game->bird.position.x, game->bird.position.y);
    Frame();
    Frame();
    ASSERT_EQ(game->state, ShotDown);
    // The plain difference has to come out right. Were both times left as read from the clock, it
    // would be near minus 4.29 billion.
    const float score = game->shotDownTime - game->startTime;
    // 3000 ms before the wrap plus the clock since then, less the last of the two frames. The
    // tolerance covers the start time, which was read where floats are 256 apart.
    const float elapsed = static_cast<float>(clock) + 3000.0f - 16.0f;
    EXPECT_NEAR(score, elapsed, 256.0f);
}

}  // namespace
