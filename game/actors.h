// The value types of the play field and the records of the things that move on it.
#pragma once

#include <cstdint>

// A point or direction in field units.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// v as a unit vector; a zero component stays +0 and is never divided, so (0, 0) gives (0, 0).
// A vector too short for its squared length to be a normal float is first scaled by a power of
// two, so it still gives its unit direction rather than a non-unit heading.
Vec2 Normalize(Vec2 v);

// To integer, truncating toward zero. NaN and values outside the int range give INT_MIN, as the
// x86 conversion does, rather than undefined behaviour. Floats convert to double exactly, so
// positions and times share this one.
inline std::int32_t TruncateToInt(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<std::int32_t>(value);
    return INT32_MIN;
}

// An integer box whose corner is its owner's truncated position; spans are half-open in +x, +y.
struct HitBox {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    // True when both corners of this box lie in the outer box's half-open spans.
    bool IsInside(const HitBox& outer) const {
        // Sums wrap as 32-bit two's complement. The four span tests have no side effects, so
        // they are combined without branches: the frame step runs this 512 times a step.
        return (InSpan(x, outer.x, outer.width) &
                InSpan(WrappingAdd(x, width), outer.x, outer.width) &
                InSpan(y, outer.y, outer.height) &
                InSpan(WrappingAdd(y, height), outer.y, outer.height)) != 0;
    }

  private:
    static std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                         static_cast<std::uint32_t>(b));
    }
    // 1 when low <= v < low + extent, else 0.
    static int InSpan(std::int32_t v, std::int32_t low, std::int32_t extent) {
        return static_cast<int>(low <= v) & static_cast<int>(v < WrappingAdd(low, extent));
    }
};

// Pulls position back into the rectangle (0, 0) to (width, height), bounds included.
void ClampToField(Vec2& position, std::int32_t width, std::int32_t height);

// What every moving thing has. A plain record, copied whole.
struct Actor {
    Vec2 position;
    Vec2 heading;        // (0, 0) or a result of Normalize
    float speed = 0.0f;  // field units per 10 ms
    HitBox hitBox;
    std::int32_t energy = 0;

    Actor(float speed, Vec2 position, Vec2 heading);
};

// The player's bird.
struct Bird : Actor {
    bool alive = true;

    // A zero box; the Game replaces the whole record at its first reset.
    Bird();
    Bird(std::int32_t boxWidth, std::int32_t boxHeight, std::int32_t energy, float speed,
         Vec2 position, Vec2 heading);
};

// One projectile. The default record is all zero.
struct Ammo : Actor {
    explicit Ammo(float speed = 0.0f, Vec2 position = {}, Vec2 heading = {});
};
