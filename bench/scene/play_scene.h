// The game as it stands in play on an offscreen device: the scene loaded from the repository's
// media, both banks of ammo in flight and a bird that hits do not bring down.
#pragma once

#include <string>

#include "game/game.h"
#include "platform/d3d9/d3d9.h"
#include "render/camera.h"

namespace bench {

class PlayScene {
  public:
    // Loads the scene from mediaDir (the loaders open files by bare name, so it enters the
    // folder for that). ok() is false, with a reason, when there is no device or no media.
    explicit PlayScene(const char* mediaDir);
    // Releases the scene, then the device.
    ~PlayScene();
    PlayScene(const PlayScene&) = delete;
    PlayScene& operator=(const PlayScene&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    IDirect3DDevice9* device() const { return device_; }
    Game& game() { return game_; }
    Camera& camera() { return camera_; }
    // The adapter description (the GL renderer), for the report.
    std::string Renderer() const;

    // Clear, an empty scene, present: what a frame costs with nothing in it.
    void EmptyFrame();
    // RenderFrame of the play state and present, with the clock at ms (the time text changes).
    void PlayFrame(DWORD ms);
    // A whole frame as the framework runs it: Update, Steer, RenderFrame, Present.
    void GameFrame(DWORD ms);

    // Loads Bird.X and Ammo.X from mediaDir beside the scene's own meshes, as the game loads
    // them; "" when both loaded, otherwise why not.
    std::string LoadOtherMeshes(const char* mediaDir);
    // Trades the scene's meshes for the other ones; a second call trades them back.
    void SwapMeshes();

  private:
    IDirect3DDevice9* device_ = nullptr;
    Game game_;
    Game other_;  // holds the other meshes
    Camera camera_;
    std::string error_;
};

}  // namespace bench
