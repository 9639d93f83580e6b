#include "bench/scene/play_scene.h"

#include <unistd.h>

#include <climits>
#include <utility>

#include "game/field.h"
#include "platform/gl/capture.h"
#include "platform/gl/frame_repeat.h"
#include "platform/gl/offscreen.h"
#include "platform/win32/host.h"
#include "render/layout.h"
#include "render/render_frame.h"

namespace bench {

namespace {

// Enters dir for its lifetime and returns to the folder it came from.
class EnterFolder {
  public:
    explicit EnterFolder(const char* dir) {
        entered_ = getcwd(previous_, sizeof previous_) != nullptr && chdir(dir) == 0;
    }
    ~EnterFolder() {
        if (entered_ && chdir(previous_) != 0) {
            // Nowhere better to go; the bench does not depend on the folder afterwards.
        }
    }
    bool entered() const { return entered_; }

  private:
    char previous_[PATH_MAX] = {};
    bool entered_ = false;
};

}  // namespace

PlayScene::PlayScene(const char* mediaDir) {
    device_ = platform::gl::CreateOffscreenDevice(kBackBufferWidth, kBackBufferHeight);
    if (!device_) {
        error_ = "no offscreen OpenGL 3.3 device";
        return;
    }
    // As the game's window of its own size: drawn straight into, with no copy at Present.
    platform::gl::KeepBackBufferReadable(device_, false);
    // The frames here are timed for their drawing; in play no two frames are alike anyway.
    platform::gl::RepeatUnchangedFrames(device_, false);
    win32host::SetFixedTime(1000);
    {
        EnterFolder folder(mediaDir);
        if (!folder.entered()) {
            error_ = std::string("cannot enter the media folder ") + mediaDir;
            return;
        }
        game_.LoadScene(device_);
    }
    if (!game_.birdMesh || !game_.ammoMesh || !game_.groundTexture || !game_.font) {
        error_ = std::string("the scene did not load from ") + mediaDir;
        return;
    }
    game_.Reset(FieldWidth, FieldHeight, kAmmoSpeed);
    game_.LaunchWave();
    game_.LaunchWave();
    game_.state = Playing;
    game_.startTime = 1000.0f;
    game_.lastStepTime = 1000.0f;
    game_.bird.energy = INT_MAX / 2;  // hits do not end the run
    camera_.Pitch(kOverheadPitch);
}

PlayScene::~PlayScene() {
    game_.ReleaseScene();
    other_.ReleaseScene();
    if (device_) device_->Release();
}

std::string PlayScene::Renderer() const {
    if (!device_) return "none";
    IDirect3D9* d3d = nullptr;
    if (FAILED(device_->GetDirect3D(&d3d)) || !d3d) return "unknown";
    D3DADAPTER_IDENTIFIER9 id{};
    std::string name = SUCCEEDED(d3d->GetAdapterIdentifier(0, 0, &id)) ? id.Description : "unknown";
    d3d->Release();
    return name;
}

void PlayScene::EmptyFrame() {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    if (SUCCEEDED(device_->BeginScene())) device_->EndScene();
    device_->Present(nullptr, nullptr, nullptr, nullptr);
}

void PlayScene::PlayFrame(DWORD ms) {
    win32host::SetFixedTime(ms);
    RenderFrame(device_, game_, camera_);
    device_->Present(nullptr, nullptr, nullptr, nullptr);
}

void PlayScene::GameFrame(DWORD ms) {
    win32host::SetFixedTime(ms);
    game_.Update();
    game_.Steer();
    RenderFrame(device_, game_, camera_);
    device_->Present(nullptr, nullptr, nullptr, nullptr);
}

std::string PlayScene::LoadOtherMeshes(const char* mediaDir) {
    if (!device_) return "no device";
    {
        EnterFolder folder(mediaDir);
        if (!folder.entered()) return std::string("cannot enter ") + mediaDir;
        other_.LoadScene(device_);
    }
    if (!other_.birdMesh || !other_.ammoMesh)
        return std::string("the meshes did not load from ") + mediaDir;
    return "";
}

void PlayScene::SwapMeshes() {
    std::swap(game_.birdMesh, other_.birdMesh);
    std::swap(game_.birdMaterials, other_.birdMaterials);
    std::swap(game_.ammoMesh, other_.ammoMesh);
    std::swap(game_.ammoMaterials, other_.ammoMaterials);
}

}  // namespace bench
