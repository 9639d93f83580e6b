#include <cmath>
#include <vector>

#include "tests/game/game_fixture.h"

namespace {

using SteerTest = GameFixture;

constexpr int L = VK_LEFT;
constexpr int R = VK_RIGHT;
constexpr int U = VK_UP;
constexpr int D = VK_DOWN;

TEST_F(SteerTest, Sequences) {
    struct Case {
        const char* label;
        Vec2 from;
        std::vector<int> keys;  // held at every poll
        std::vector<Vec2> expected;
    };
    const Case cases[] = {
        {"right from rest", {0, 0}, {R}, {{1, 0}, {1, 0}}},
        {"left against (1, 0) stops, then turns", {1, 0}, {L}, {{0, 0}, {-1, 0}}},
        {"up from (1, 0) halves the angle",
         {1, 0},
         {U},
         {{0.70711f, 0.70711f}, {0.38268f, 0.92388f}, {0.19509f, 0.98079f}}},
        {"right and up from rest",
         {0, 0},
         {R, U},
         {{0.70711f, 0.70711f}, {0.55557f, 0.83147f}, {0.51410f, 0.85773f}}},
        {"left and up from rest",
         {0, 0},
         {L, U},
         {{-0.70711f, 0.70711f}, {-0.55557f, 0.83147f}, {-0.51410f, 0.85773f}}},
        {"right and down from rest",
         {0, 0},
         {R, D},
         {{0.70711f, -0.70711f}, {0.55557f, -0.83147f}, {0.51410f, -0.85773f}}},
        {"left and right from rest", {0, 0}, {L, R}, {{0, 0}, {0, 0}}},
        {"up and down from rest", {0, 0}, {U, D}, {{0, 0}}},
        {"all four from rest", {0, 0}, {L, R, U, D}, {{0, 0}, {0, 0}}},
        {"left and right from (0, 1)",
         {0, 1},
         {L, R},
         {{0.38268f, 0.92388f}, {0.47140f, 0.88192f}}},
        {"left and right from (1, 0)", {1, 0}, {L, R}, {{1, 0}, {1, 0}}},
        {"left and right from (-1, 0)", {-1, 0}, {L, R}, {{0, 0}}},
        {"up and down from (1, 0)", {1, 0}, {U, D}, {{0.92388f, -0.38268f}, {0.88192f, -0.47140f}}},
        {"up and down from (0, 1)", {0, 1}, {U, D}, {{0, 0}}},
        {"nearly opposite turns by nearly a right angle",
         {0.92388f, 0.38268f},
         {L},
         {{-0.19509f, 0.98079f}}},
        {"no key keeps the heading", {0.6f, -0.8f}, {}, {{0.6f, -0.8f}, {0.6f, -0.8f}}},
    };
    for (const Case& c : cases) {
        game->bird.heading = c.from;
        Hold({});
        for (int vk : c.keys) win32host::SetKeyHeld(vk, true);
        for (std::size_t poll = 0; poll < c.expected.size(); ++poll) {
            game->Steer();
            EXPECT_NEAR(game->bird.heading.x, c.expected[poll].x, 1e-5f)
                << c.label << ", poll " << poll + 1;
            EXPECT_NEAR(game->bird.heading.y, c.expected[poll].y, 1e-5f)
                << c.label << ", poll " << poll + 1;
        }
    }
}

TEST_F(SteerTest, LongTurnsConverge) {
    Hold({R, U});
    for (int i = 0; i < 40; ++i) game->Steer();
    EXPECT_NEAR(game->bird.heading.x, 0.5f, 1e-5f);
    EXPECT_NEAR(game->bird.heading.y, 0.86603f, 1e-5f);

    game->bird.heading = Vec2{0, 0};
    Hold({U});
    game->Steer();
    Hold({R});
    for (int i = 0; i < 20; ++i) game->Steer();
    EXPECT_EQ(game->bird.heading.x, 1.0f);
    EXPECT_NEAR(game->bird.heading.y, 1.5e-6f, 0.1e-6f);
    Hold({L});
    game->Steer();
    EXPECT_EQ(game->bird.heading.x, 0.0f);
    EXPECT_EQ(game->bird.heading.y, 1.0f) << "a right-angle turn, not a stop";
}

// Held long enough, a key brings the heading so close to its direction that the opposite key
// leaves a sum too short to normalise in floats. The heading must still be a unit vector.
TEST_F(SteerTest, OppositeKeyAfterAVeryLongTurnGivesAUnitHeading) {
    for (int polls = 60; polls <= 160; ++polls) {
        game->bird.heading = Vec2{0, 1};
        Hold({R});
        for (int i = 0; i < polls; ++i) game->Steer();
        const float y = game->bird.heading.y;
        Hold({L});
        game->Steer();
        const Vec2 h = game->bird.heading;
        if (y == 0.0f) {
            // The turn reached (1, 0) exactly: the opposite key stops the bird.
            EXPECT_EQ(h.x, 0.0f) << polls << " polls";
            EXPECT_EQ(h.y, 0.0f) << polls << " polls";
        } else {
            EXPECT_EQ(h.x, 0.0f) << polls << " polls, y " << y;
            EXPECT_EQ(h.y, 1.0f) << polls << " polls, y " << y;
        }
    }
}

TEST_F(SteerTest, HeadingMovesTheBirdOnlyInPlay) {
    StartGame();
    Hold({U});
    Frame();  // step first (still at rest), then the heading turns up
    EXPECT_EQ(game->bird.position.y, 400.0f);
    Hold({});
    Frame();
    EXPECT_EQ(game->bird.position.y, 400.0f + 1.0f * (16.0f * 0.1f) * 0.9f);
    EXPECT_EQ(game->bird.position.x, 400.0f);
}

}  // namespace
