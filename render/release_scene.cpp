// Game::ReleaseScene, alone in its file: the Game's destructor needs it, and a program that never
// loads a scene should not pull in the loaders.
#include "game/game.h"

namespace {

template <typename Handle>
void ReleaseHandle(Handle*& handle) {
    if (handle == nullptr) return;
    handle->Release();
    handle = nullptr;
}

}  // namespace

void Game::ReleaseScene() {
    ReleaseHandle(groundMesh);
    ReleaseHandle(birdMesh);
    ReleaseHandle(ammoMesh);
    ReleaseHandle(groundTexture);
    ReleaseHandle(font);
    ReleaseHandle(sprite);
}
