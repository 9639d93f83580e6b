#include "tools/sim/trace.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "game/game.h"

namespace sim {

namespace {

std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void Hash(std::uint64_t& h, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) {
        h ^= (word >> (8 * i)) & 0xFFu;
        h *= 0x100000001b3ull;
    }
}

// 9 significant digits bring every float back exactly; %g drops trailing zeros (400, not 400.0).
void AppendFloat(std::string& line, float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    line += text;
}

void AppendInt(std::string& line, long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    line += text;
}

// The values joined by commas.
void AppendInts(std::string& line, std::initializer_list<long long> values) {
    const char* separator = "";
    for (long long value : values) {
        line += separator;
        AppendInt(line, value);
        separator = ",";
    }
}

void AppendFloats(std::string& line, std::initializer_list<float> values) {
    const char* separator = "";
    for (float value : values) {
        line += separator;
        AppendFloat(line, value);
        separator = ",";
    }
}

void Append(std::string& line, const char* key, float value) {
    line += key;
    AppendFloat(line, value);
}

}  // namespace

std::uint64_t AmmoDigest(const Game& game) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const Ammo& record : game.ammo) {
        Hash(h, Bits(record.position.x));
        Hash(h, Bits(record.position.y));
        Hash(h, Bits(record.heading.x));
        Hash(h, Bits(record.heading.y));
        Hash(h, Bits(record.speed));
        Hash(h, static_cast<std::uint32_t>(record.hitBox.x));
        Hash(h, static_cast<std::uint32_t>(record.hitBox.y));
        Hash(h, static_cast<std::uint32_t>(record.energy));
    }
    return h;
}

void FormatTraceLine(const Game& game, std::uint64_t frame, std::uint32_t clock, bool withAmmo,
                     std::string& line) {
    const Bird& bird = game.bird;
    line.clear();
    line += "{\"frame\":";
    AppendInt(line, static_cast<long long>(frame));
    line += ",\"clock\":";
    AppendInt(line, clock);
    line += ",\"state\":";
    AppendInt(line, game.state);
    Append(line, ",\"bird\":{\"x\":", bird.position.x);
    Append(line, ",\"y\":", bird.position.y);
    Append(line, ",\"hx\":", bird.heading.x);
    Append(line, ",\"hy\":", bird.heading.y);
    line += ",\"box\":[";
    AppendInts(line, {bird.hitBox.x, bird.hitBox.y, bird.hitBox.width, bird.hitBox.height});
    line += "],\"energy\":";
    AppendInt(line, bird.energy);
    line += bird.alive ? ",\"alive\":true}" : ",\"alive\":false}";
    Append(line, ",\"startTime\":", game.startTime);
    line += ",\"shotDownTime\":";
    // Only set once the bird is down; before that it holds nothing meaningful.
    if (game.state == ShotDown || game.state == BackToTitle) {
        AppendFloat(line, game.shotDownTime);
    } else {
        line += "null";
    }
    Append(line, ",\"lastStepTime\":", game.lastStepTime);
    Append(line, ",\"lastWaveTime\":", game.lastWaveTime);
    Append(line, ",\"waveInterval\":", game.waveInterval);
    line += ",\"bank\":";
    AppendInt(line, game.currentBank);
    char digest[24];
    std::snprintf(digest, sizeof digest, "%016" PRIx64, AmmoDigest(game));
    line += ",\"ammoDigest\":\"";
    line += digest;
    line += '"';
    if (withAmmo) {
        line += ",\"ammo\":[";
        for (std::size_t i = 0; i < game.ammo.size(); ++i) {
            const Ammo& r = game.ammo[i];
            line += i == 0 ? "[" : ",[";
            AppendFloats(line, {r.position.x, r.position.y, r.heading.x, r.heading.y, r.speed});
            line += ',';
            AppendInts(line, {r.hitBox.x, r.hitBox.y, r.energy});
            line += ']';
        }
        line += ']';
    }
    line += "}\n";
}

}  // namespace sim
