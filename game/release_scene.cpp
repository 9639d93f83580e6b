// Game::ReleaseScene: the destructor releases the handles LoadScene (render/) made. Only Release
// is called, through the handles' interfaces, so the rules link no part of D3DX.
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
