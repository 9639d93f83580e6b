/*
 * Pins down the edge cases of the small numeric pieces that moving and hitting rest on: unit
 * vectors, box containment, clamping to the field and turning positions into integers. Tables of
 * inputs and expected outputs run row by row, and the label or input in the message tells which
 * row failed. Where the sign of zero matters, floats are compared as bit patterns. The tests share
 * no state and need no order.
 */
#include <cfloat>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "game/actors.h"

namespace {

// memcpy reads the float's bits without breaking the aliasing rules. +0 gives 0 and -0 gives
// 0x80000000, though == calls the two equal.
std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Exact comparison that also tells +0 from -0.
#define EXPECT_SAME_FLOAT(actual, expected, label) \
    EXPECT_EQ(Bits(actual), Bits(expected)) << (label) << ": " << (actual) << " vs " << (expected)

TEST(Normalize, Table) {
    const float r = 1.0f / std::sqrt(2.0f);
    struct Case {
        const char* label;
        Vec2 in;
        Vec2 out;
    };
    // In the last row 1e-45f itself rounds to the smallest subnormal, about 1.4e-45. The expected
    // y is therefore a quotient of the same two constants, about -1.4e-25; a literal -1e-25 would
    // not match bit for bit.
    const Case cases[] = {
        {"(3, 4)", {3, 4}, {0.6f, 0.8f}},
        {"(0, -2)", {0, -2}, {0, -1}},
        {"(0, 0)", {0, 0}, {0, 0}},
        {"(-0, 5): zero component becomes +0", {-0.0f, 5}, {0, 1}},
        {"(-0, -0)", {-0.0f, -0.0f}, {0, 0}},
        {"(-1, 1)", {-1, 1}, {-r, r}},
        {"(2, 0)", {2, 0}, {1, 0}},
        // Squared length below the smallest normal float: still the unit direction.
        {"(0, 1e-20)", {0, 1e-20f}, {0, 1}},
        {"(-1e-30, 0)", {-1e-30f, 0}, {-1, 0}},
        {"subnormal (3, 4) * 2^-140",
         {std::ldexp(3.0f, -140), std::ldexp(4.0f, -140)},
         {0.6f, 0.8f}},
        {"smallest subnormal pair", {FLT_TRUE_MIN, FLT_TRUE_MIN}, {r, r}},
        {"(1e-20, -1e-45)", {1e-20f, -1e-45f}, {1, -1e-45f / 1e-20f}},
    };
    for (const Case& c : cases) {
        const Vec2 got = Normalize(c.in);
        EXPECT_SAME_FLOAT(got.x, c.out.x, c.label);
        EXPECT_SAME_FLOAT(got.y, c.out.y, c.label);
    }
}

TEST(Normalize, ShortVectorsGiveUnitLengthAcrossTheUnderflowRange) {
    // Every power of two from where the squared length turns subnormal down to the smallest
    // subnormal, on a slanted direction: the result must be unit, never (0, inf) or 1.0001.
    for (int e = -60; e >= -149; --e) {
        // Rounding bends the direction at the low end. At e = -149 the x part, 0.75 of the
        // smallest subnormal, rounds up to one unit, while the y part, exactly half of it, rounds
        // to even and becomes -0. Hence only the length and the signs are checked, and y may be
        // zero.
        const Vec2 v{std::ldexp(0.75f, e), std::ldexp(-0.5f, e)};
        if (v.x == 0.0f) break;
        const Vec2 n = Normalize(v);
        const float len2 = n.x * n.x + n.y * n.y;
        EXPECT_NEAR(len2, 1.0f, 4 * FLT_EPSILON) << "2^" << e;
        EXPECT_GT(n.x, 0.0f);
        EXPECT_LE(n.y, 0.0f);
    }
}

TEST(HitBox, IsInsideTable) {
    const HitBox bird{400, 400, 14, 15};
    struct Case {
        const char* label;
        HitBox inner;
        HitBox outer;
        bool inside;
    };
    // The bird covers x 400 to 413 and y 400 to 414, as the far edges are exclusive. An inner box
    // must end before them too: 401 + 12 = 413 fits below 414, 401 + 13 = 414 does not.
    const Case cases[] = {
        {"corner point counts", {400, 400, 0, 0}, bird, true},
        {"last point inside", {413, 414, 0, 0}, bird, true},
        {"x + width is outside", {414, 400, 0, 0}, bird, false},
        {"y + height is outside", {400, 415, 0, 0}, bird, false},
        {"below x", {399, 400, 0, 0}, bird, false},
        {"below y", {400, 399, 0, 0}, bird, false},
        {"parked projectile", {-700, -700, 0, 0}, bird, false},
        {"zero-width outer holds nothing", {5, 5, 0, 0}, {5, 5, 0, 10}, false},
        {"zero-height outer holds nothing", {5, 5, 0, 0}, {5, 5, 10, 0}, false},
        {"inner box fits", {401, 401, 12, 13}, bird, true},
        {"inner box reaches the upper x edge", {401, 401, 13, 1}, bird, false},
        {"inner box reaches the upper y edge", {401, 401, 1, 14}, bird, false},
        {"negative outer", {-5, -1, 0, 0}, {-10, -10, 14, 15}, true},
        {"INT_MIN point (out-of-range position)", {INT32_MIN, INT32_MIN, 0, 0}, bird, false},
        {"outer edge at INT_MAX wraps: nothing inside",
         {INT32_MAX - 1, 0, 0, 0},
         {INT32_MAX - 5, 0, 14, 15},
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.inner.IsInside(c.outer), c.inside) << c.label;
}

TEST(ClampToField, Table) {
    struct Case {
        Vec2 in;
        Vec2 out;
    };
    // Both ends belong to the field, so 800 stays 800, unlike the exclusive far edge of a HitBox.
    // Values in range come back bit for bit: -0 keeps its sign, and 799.99994f, the last float
    // below 800, is not rounded up.
    const Case cases[] = {
        {{-3, 900}, {0, 800}},        {{850, -1}, {800, 0}},
        {{800, 0}, {800, 0}},         {{0, 800}, {0, 800}},
        {{400.5f, 12}, {400.5f, 12}}, {{800.0001f, 799.99994f}, {800, 799.99994f}},
        {{-0.0f, 5}, {-0.0f, 5}},     {{-1e30f, 1e30f}, {0, 800}},
    };
    for (const Case& c : cases) {
        Vec2 p = c.in;
        ClampToField(p, 800, 800);
        EXPECT_SAME_FLOAT(p.x, c.out.x, "x of " + std::to_string(c.in.x));
        EXPECT_SAME_FLOAT(p.y, c.out.y, "y of " + std::to_string(c.in.y));
    }
}

TEST(Actors, ConstructorsAndTruncation) {
    const Bird centre(14, 15, 1, 0.9f, Vec2{400, 400}, Vec2{0, 0});
    EXPECT_EQ(centre.hitBox.x, 400);
    EXPECT_EQ(centre.hitBox.y, 400);
    EXPECT_EQ(centre.hitBox.width, 14);
    EXPECT_EQ(centre.hitBox.height, 15);
    EXPECT_EQ(centre.energy, 1);
    EXPECT_TRUE(centre.alive);
    EXPECT_EQ(centre.speed, 0.9f);

    const Bird offCentre(14, 15, 1, 0.9f, Vec2{400.7f, 399.2f}, Vec2{3, 4});
    EXPECT_EQ(offCentre.hitBox.x, 400);
    EXPECT_EQ(offCentre.hitBox.y, 399);
    EXPECT_EQ(offCentre.heading.x, 0.6f) << "heading is normalised";
    EXPECT_EQ(offCentre.heading.y, 0.8f);

    const Ammo ammo;
    const unsigned char zero[sizeof(Ammo)] = {};
    EXPECT_EQ(std::memcmp(&ammo, zero, sizeof ammo), 0) << "a default Ammo is all zero";

    // Toward zero, not downward: (-0.5, 3) is the point (0, 3), inside a bird at (0, 0).
    const Bird corner(14, 15, 1, 0.9f, Vec2{0, 0}, Vec2{0, 0});
    const HitBox point{TruncateToInt(-0.5f), TruncateToInt(3.0f), 0, 0};
    EXPECT_EQ(point.x, 0);
    EXPECT_TRUE(point.IsInside(corner.hitBox));
}

TEST(Actors, TruncateToIntTable) {
    struct Case {
        double in;
        std::int32_t out;
    };
    // Out-of-range input and NaN give INT32_MIN, which is also the true result for -2147483648.0,
    // so a caller cannot tell these apart. 2147483647.9 still counts as in range because its
    // fraction is dropped.
    const Case cases[] = {
        {413.9f, 413},
        {-7.9, -7},
        {2147483647.9, INT32_MAX},  // times are doubles: the whole int range is reachable
        {-2147483648.9, INT32_MIN},
        {-1e300, INT32_MIN},
        {-0.5f, 0},
        {-1.5f, -1},
        {-700.0f, -700},
        {2147483520.0f, 2147483520},  // largest float below 2^31
        {-2147483648.0f, INT32_MIN},
        {2147483648.0f, INT32_MIN},
        {-1e30f, INT32_MIN},
        {NAN, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(TruncateToInt(c.in), c.out) << c.in;
}

}  // namespace
