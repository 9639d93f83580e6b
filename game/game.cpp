#include "game/game.h"

#include <cmath>

#include "platform/win32/win32.h"

namespace {

// The bird every reset builds: its strength, and its speed in field units per 10 ms.
constexpr std::int32_t kBirdEnergy = 1;
constexpr float kBirdSpeed = 0.9f;
// A reset parks every projectile here, in x and y: far outside the field, never hit.
constexpr float kParkedAt = -700.0f;
// A frame step runs once at least this many ms have passed since the last one that ran.
constexpr float kStepInterval = 10.0f;
// Speeds are per 10 ms: elapsed ms times this is the distance factor of a step.
constexpr float kDistancePerMs = 0.1f;
// The wave interval is this many ms per field unit of the field's diagonal, at speed 1.
constexpr float kWaveIntervalPerUnit = 6.0f;
// The heading jitter's unit, per unit of speed.
constexpr float kJitterPerSpeed = 0.9f;
// A jitter draw is rand() % kJitterSteps + kJitterLowest: -3 to 1, leaning towards -x and -y.
constexpr std::int32_t kJitterSteps = 5;
constexpr std::int32_t kJitterLowest = -3;
// A projectile is placed 0 to kSpawnDepths - 1 units beyond its edge.
constexpr std::int32_t kSpawnDepths = 40;
// What a launched projectile takes from the bird on a hit.
constexpr std::int32_t kAmmoDamage = 1;
// The clock wraps after this many ms, 2^32.
constexpr float kClockPeriod = 4294967296.0f;
// GetAsyncKeyState's bit for a key that is down at the moment of the query.
constexpr int kKeyDown = 0x8000;

// A clock reading, taken as unsigned and rounded to the nearest float.
float ReadClock() {
    return static_cast<float>(timeGetTime());
}

bool KeyHeld(int virtualKey) {
    return (GetAsyncKeyState(virtualKey) & kKeyDown) != 0;
}

// A stored reading larger than a later one was taken before the clock wrapped past 2^32 ms:
// move it to the same base as the later one (a negative time), so elapsed times stay right.
void RebaseAfterWrap(float& stored, float later) {
    if (stored > later) stored -= kClockPeriod;
}

void Move(Actor& actor, float k) {
    actor.position.x += actor.heading.x * k * actor.speed;
    actor.position.y += actor.heading.y * k * actor.speed;
}

}  // namespace

Game::Game() : ammo(static_cast<std::size_t>(2 * kAmmoPerWave)) {}

Game::~Game() {
    ReleaseScene();
}

void Game::Reset(std::int32_t width, std::int32_t height, float speed) {
    bird = Bird(kBirdBoxWidth, kBirdBoxHeight, kBirdEnergy, kBirdSpeed,
                Vec2{static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f},
                Vec2{0.0f, 0.0f});
    fieldWidth = width;
    fieldHeight = height;
    SetWaveParameters(speed);
    for (std::int32_t i = 0; i < 2 * ammoPerWave; ++i) {
        Ammo& record = ammo[static_cast<std::size_t>(i)];
        record.position = Vec2{kParkedAt, kParkedAt};
        record.speed = 0.0f;
    }
    startTime = ReadClock();
    currentBank = 0;
}

void Game::Update() {
    switch (state) {
        case Title:
            if (KeyHeld(VK_RETURN)) state = Launch;
            break;
        case Launch:
            Reset(fieldWidth, fieldHeight, ammoSpeed);
            state = Playing;
            Step(ReadClock());
            break;
        case Playing:
            Step(ReadClock());
            break;
        case ShotDown:
            if (KeyHeld(VK_RETURN)) state = BackToTitle;
            break;
        case BackToTitle:
            state = Title;
            break;
        default:
            break;
    }
}

bool Game::Step(float now) {
    // Readings only decrease when the clock wraps; without these, play would freeze for 49 days.
    RebaseAfterWrap(lastStepTime, now);
    RebaseAfterWrap(startTime, now);
    if (now < lastStepTime + kStepInterval) return false;

    const float t = ReadClock();
    RebaseAfterWrap(lastWaveTime, t);
    if (t > lastWaveTime + waveInterval) {
        LaunchWave();
        lastWaveTime = ReadClock();
    }

    const float k = (now - lastStepTime) * kDistancePerMs;
    for (std::int32_t i = 0; i < 2 * ammoPerWave; ++i) {
        Ammo& record = ammo[static_cast<std::size_t>(i)];
        record.hitBox.x = TruncateToInt(record.position.x);
        record.hitBox.y = TruncateToInt(record.position.y);
        if (record.hitBox.IsInside(bird.hitBox)) {
            const std::int32_t damage = record.energy;
            if (bird.energy <= damage) {
                bird.energy = 0;
                bird.alive = false;
            } else {
                bird.energy -= damage;
            }
        }
        Move(record, k);
    }
    Move(bird, k);
    ClampToField(bird.position, fieldWidth, fieldHeight);
    if (bird.energy <= 0) {
        shotDownTime = ReadClock();
        RebaseAfterWrap(startTime, shotDownTime);
        state = ShotDown;
    }
    bird.hitBox.x = TruncateToInt(bird.position.x);
    bird.hitBox.y = TruncateToInt(bird.position.y);
    lastStepTime = now;
    return true;
}

void Game::SetWaveParameters(float speed) {
    ammoSpeed = speed;
    jitter = speed * kJitterPerSpeed;
    // The sum wraps as 32-bit integers do. Its root is taken before any rounding to float:
    // above 2^24 the sum itself is not a float, and rounding it first moves the root.
    const auto w = static_cast<std::uint32_t>(fieldWidth);
    const auto h = static_cast<std::uint32_t>(fieldHeight);
    const auto squares = static_cast<std::int32_t>(w * w + h * h);
    const auto root = static_cast<float>(std::sqrt(static_cast<double>(squares)));
    waveInterval = root * kWaveIntervalPerUnit / speed;
    lastWaveTime = ReadClock();
}

namespace {

// Aims a projectile placed at (x, y) at the aim point, off by the random jitter.
void Aim(Ammo& slot, float x, float y, float cx, float cy, float jitter, float speed) {
    const Vec2 d = Normalize(Vec2{x - cx, y - cy});
    const std::int32_t kx = crt::rand() % kJitterSteps + kJitterLowest;
    const std::int32_t ky = crt::rand() % kJitterSteps + kJitterLowest;
    const Vec2 v{static_cast<float>(kx) * jitter - d.x, static_cast<float>(ky) * jitter - d.y};
    slot.position = Vec2{x, y};
    slot.heading = Normalize(v);
    slot.speed = speed;
    slot.energy = kAmmoDamage;
}

}  // namespace

void Game::LaunchWave() {
    currentBank = currentBank + 1;
    if (currentBank > 1) currentBank = 0;
    const std::int32_t n = ammoPerWave;
    const std::int32_t base = currentBank * n;
    const float cx = static_cast<float>(fieldWidth / 2);
    const float cy = static_cast<float>(fieldHeight / 2);

    // Far and near edges: even i beyond fieldHeight, odd i below 0.
    for (std::int32_t i = 0; i < n / 2; ++i) {
        const float x = static_cast<float>(2 * fieldWidth * i / n);
        const std::int32_t r = crt::rand() % kSpawnDepths;
        const float y = static_cast<float>(i % 2 == 0 ? fieldHeight + r : -r);
        Aim(ammo[static_cast<std::size_t>(base + i)], x, y, cx, cy, jitter, ammoSpeed);
    }
    // Right and left edges: even i beyond fieldWidth, odd i below 0.
    for (std::int32_t i = 0; i < n / 2; ++i) {
        const float y = static_cast<float>(2 * fieldHeight * i / n);
        const std::int32_t r = crt::rand() % kSpawnDepths;
        const float x = static_cast<float>(i % 2 == 0 ? fieldWidth + r : -r);
        Aim(ammo[static_cast<std::size_t>(base + n / 2 + i)], x, y, cx, cy, jitter, ammoSpeed);
    }
}

void Game::Steer() {
    struct Key {
        int virtualKey;
        float ex;
        float ey;
    };
    // Polled in this order; each works on the heading the keys before it left.
    static constexpr Key kKeys[] = {
        {VK_LEFT, -1.0f, 0.0f},
        {VK_RIGHT, 1.0f, 0.0f},
        {VK_UP, 0.0f, 1.0f},
        {VK_DOWN, 0.0f, -1.0f},
    };
    for (const Key& key : kKeys) {
        if (KeyHeld(key.virtualKey)) {
            bird.heading = Normalize(Vec2{bird.heading.x + key.ex, bird.heading.y + key.ey});
        }
    }
}
