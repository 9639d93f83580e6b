#include "render/render_frame.h"

#include "app/globals.h"
#include "game/game.h"
#include "render/camera.h"

void RenderFrame(IDirect3DDevice9* device, double /*time*/, float /*elapsedTime*/,
                 void* /*userContext*/) {
    Game& game = *GameInstance;
    Camera& camera = *CameraInstance;

    // 150 above the bird and 5 behind it, so the tilted view centres just ahead of it.
    camera.SetPosition(D3DXVECTOR3(game.bird.position.x, 150, game.bird.position.y - 5.0f));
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
