#include "render/render_frame.h"

#include "game/game.h"
#include "render/camera.h"

namespace {

// The eye is this high above the bird and this far behind it, so the tilted view centres just
// ahead of it.
constexpr float kEyeHeight = 150.0f;
constexpr float kEyeBehind = 5.0f;

}  // namespace

void RenderFrame(IDirect3DDevice9* device, const Game& game, Camera& camera) {
    camera.SetPosition(
        D3DXVECTOR3(game.bird.position.x, kEyeHeight, game.bird.position.y - kEyeBehind));
    D3DXMATRIX view;
    device->SetTransform(D3DTS_VIEW, camera.GetViewMatrix(&view));

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    if (FAILED(device->BeginScene())) return;

    switch (game.state) {
        case Title:
            game.DrawGround(device);
            game.DrawTitleText();
            break;
        case Launch:
        case Playing:
            game.DrawGround(device);
            game.DrawAmmo(device);
            game.DrawBird(device);
            game.DrawTimeText();
            break;
        case ShotDown:
        case BackToTitle:
            game.DrawGround(device);
            game.DrawResultText();
            break;
        default:  // not a state: a cleared frame with nothing in it
            break;
    }
    device->EndScene();
}
