// A Game on a fixed clock and the host's key table, driven frame by frame as the host does.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/win32/host.h"
#include "platform/win32/win32.h"

class GameFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        win32host::SetKeySource(nullptr, nullptr);
        win32host::ReleaseAllKeys();
        win32host::ResetRand();
        win32host::SetFixedTime(clock);
        game = std::make_unique<Game>();
        game->Reset(800, 800, 1.0f);
    }
    void TearDown() override {
        game.reset();
        win32host::ReleaseAllKeys();
        win32host::SetClockSource(nullptr, nullptr);
    }

    // Holds exactly these keys from now on.
    static void Hold(std::initializer_list<int> keys) {
        win32host::ReleaseAllKeys();
        for (int vk : keys) win32host::SetKeyHeld(vk, true);
    }
    // Sets the clock for the next readings.
    void At(std::uint32_t ms) {
        clock = ms;
        win32host::SetFixedTime(ms);
    }
    // One host frame: the clock moves on by ms, then Update and Steer.
    void Frame(std::uint32_t ms = 16) {
        At(clock + ms);
        game->Update();
        game->Steer();
    }
    // From Title into Playing: Enter for one frame, then the launch frame.
    void StartGame() {
        Hold({VK_RETURN});
        Frame();
        Hold({});
        Frame();
        ASSERT_EQ(game->state, Playing);
    }
    // A projectile standing still at (x, y) with damage 1.
    void PlaceAmmo(std::size_t slot, float x, float y) {
        Ammo& a = game->ammo[slot];
        a.position = Vec2{x, y};
        a.heading = Vec2{0, 0};
        a.speed = 0;
        a.energy = 1;
    }

    std::uint32_t clock = 1000;
    std::unique_ptr<Game> game;
};

// Every simulation field as bit patterns, for "nothing changed" and "identical run" checks.
inline std::vector<std::uint32_t> SimulationBits(const Game& g) {
    std::vector<std::uint32_t> bits;
    auto add = [&](const void* p, std::size_t n) {
        for (std::size_t i = 0; i < n; i += 4) {
            std::uint32_t w;
            std::memcpy(&w, static_cast<const char*>(p) + i, 4);
            bits.push_back(w);
        }
    };
    auto actor = [&](const Actor& a) {
        add(&a.position, 8);
        add(&a.heading, 8);
        add(&a.speed, 4);
        add(&a.hitBox, 16);
        add(&a.energy, 4);
    };
    actor(g.bird);
    bits.push_back(g.bird.alive ? 1u : 0u);
    for (const Ammo& a : g.ammo) actor(a);
    for (const float* f : {&g.startTime, &g.shotDownTime, &g.ammoSpeed, &g.lastWaveTime,
                           &g.waveInterval, &g.jitter, &g.lastStepTime}) {
        add(f, 4);
    }
    for (const std::int32_t* i :
         {&g.state, &g.currentBank, &g.fieldWidth, &g.fieldHeight, &g.ammoPerWave}) {
        add(i, 4);
    }
    return bits;
}
