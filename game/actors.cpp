#include "game/actors.h"

#include <cfloat>
#include <cmath>

Vec2 Normalize(Vec2 v) {
    float s = v.x * v.x + v.y * v.y;
    if (s < FLT_MIN && (v.x != 0.0f || v.y != 0.0f)) {
        // The squared length underflowed: scale the larger component into [0.5, 1), exactly,
        // and normalise that. The direction is unchanged, so the result is still its unit vector.
        int exponent = 0;
        std::frexp(std::fmax(std::fabs(v.x), std::fabs(v.y)), &exponent);
        v.x = std::ldexp(v.x, -exponent);
        v.y = std::ldexp(v.y, -exponent);
        s = v.x * v.x + v.y * v.y;
    }
    const float length = std::sqrt(s);
    Vec2 result;
    result.x = v.x == 0.0f ? 0.0f : v.x / length;
    result.y = v.y == 0.0f ? 0.0f : v.y / length;
    return result;
}

void ClampToField(Vec2& position, std::int32_t width, std::int32_t height) {
    const float right = static_cast<float>(width);
    const float top = static_cast<float>(height);
    if (position.x < 0.0f) position.x = 0.0f;
    if (position.x > right) position.x = right;
    if (position.y < 0.0f) position.y = 0.0f;
    if (position.y > top) position.y = top;
}

// The arguments are named apart from the fields they set, so neither hides the other.
Actor::Actor(float initialSpeed, Vec2 initialPosition, Vec2 initialHeading)
    : position(initialPosition), heading(Normalize(initialHeading)), speed(initialSpeed) {}

Bird::Bird() : Actor(0.0f, Vec2{}, Vec2{}) {}

Bird::Bird(std::int32_t boxWidth, std::int32_t boxHeight, std::int32_t initialEnergy,
           float initialSpeed, Vec2 initialPosition, Vec2 initialHeading)
    : Actor(initialSpeed, initialPosition, initialHeading) {
    hitBox = HitBox{TruncateToInt(position.x), TruncateToInt(position.y), boxWidth, boxHeight};
    energy = initialEnergy;
    alive = true;
}

Ammo::Ammo(float initialSpeed, Vec2 initialPosition, Vec2 initialHeading)
    : Actor(initialSpeed, initialPosition, initialHeading) {
    hitBox = HitBox{};
    energy = 0;
}
