// The one Game: the simulation (bird, ammo table, clocks, state machine) and the scene handles it
// owns. The scene is loaded and drawn by members defined in render/; the rules release it.
#pragma once

#include <cstdint>
#include <vector>

#include "game/actors.h"
#include "platform/d3dx9/d3dx9.h"

// Held in Game::state.
enum GameState : std::int32_t {
    Title = 0,        // waits for Enter
    Launch = 1,       // the next Update resets the field and starts play
    Playing = 2,      // every Update runs a frame step
    ShotDown = 3,     // the result is shown; waits for Enter
    BackToTitle = 4,  // one Update on the way back to Title
};

class Game {
  public:
    // Two banks of this many projectiles each.
    static constexpr std::int32_t kAmmoPerWave = 256;
    // The bird's hit box reaches this far in +x and +y from its position.
    static constexpr std::int32_t kBirdBoxWidth = 14;
    static constexpr std::int32_t kBirdBoxHeight = 15;

    // Title state, every render handle null; the only allocation is the ammo table.
    Game();
    // ReleaseScene, then the material lists and the ammo table.
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Starts a game on a width by height field with projectiles of the given speed. Leaves
    // state, lastStepTime and shotDownTime alone.
    void Reset(std::int32_t width, std::int32_t height, float speed);
    // The state machine, once per frame in every state.
    void Update();
    // One frame step at clock reading now; false when the 10 ms throttle skipped it.
    bool Step(float now);
    // Projectile speed, heading jitter and wave interval for the stored field; restarts the
    // wave timer.
    void SetWaveParameters(float speed);
    // Refills the other bank with a wave of ammoPerWave projectiles from beyond the four edges.
    void LaunchWave();
    // Turns the bird's heading towards each arrow key held, once per frame in every state.
    void Steer();

    // Scene resources: loaded by render/; released here, the destructor's first step, with each
    // handle that is not null released and nulled.
    void LoadScene(IDirect3DDevice9* device);
    void ReleaseScene();
    // The draws (render/): they read the simulation and never write it.
    void DrawGround(IDirect3DDevice9* device) const;
    void DrawAmmo(IDirect3DDevice9* device) const;
    void DrawBird(IDirect3DDevice9* device) const;
    void DrawTimeText() const;
    void DrawResultText() const;
    void DrawTitleText() const;

    // Simulation.
    Bird bird;
    std::vector<Ammo> ammo;      // 2 * ammoPerWave records, never resized
    float startTime = 0.0f;      // clock at the last reset: the start of the score
    float shotDownTime = 0.0f;   // clock when the bird was hit; read in ShotDown, BackToTitle
    std::int32_t state = Title;  // a GameState
    std::int32_t currentBank = 0;
    std::int32_t fieldWidth = 0;
    std::int32_t fieldHeight = 0;
    std::int32_t ammoPerWave = kAmmoPerWave;
    float ammoSpeed = 0.0f;
    float lastWaveTime = 0.0f;
    float waveInterval = 0.0f;
    float jitter = 0.0f;
    float lastStepTime = 0.0f;  // now of the last step that ran

    // Scene, owned: each handle holds one reference.
    ID3DXMesh* birdMesh = nullptr;
    std::vector<D3DMATERIAL9> birdMaterials;
    ID3DXMesh* ammoMesh = nullptr;
    std::vector<D3DMATERIAL9> ammoMaterials;
    D3DMATERIAL9 groundMaterial{};
    ID3DXMesh* groundMesh = nullptr;
    IDirect3DTexture9* groundTexture = nullptr;
    ID3DXFont* font = nullptr;
    ID3DXSprite* sprite = nullptr;
};
