// The simulator's trace: one JSON object per frame, and the digest of the ammo table.
#pragma once

#include <cstdint>
#include <string>

class Game;

namespace sim {

// 64-bit FNV-1a over the ammo records in index order, 32 bytes each: position x, y, heading x,
// y, speed (float bit patterns), hitBox x, y, energy; every field 4 bytes little-endian.
std::uint64_t AmmoDigest(const Game& game);

// Replaces line with the trace line of frame (newline included); withAmmo adds every record.
void FormatTraceLine(const Game& game, std::uint64_t frame, std::uint32_t clock, bool withAmmo,
                     std::string& line);

}  // namespace sim
