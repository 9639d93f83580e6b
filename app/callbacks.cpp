#include "app/callbacks.h"

#include "app/globals.h"
#include "game/field.h"
#include "game/game.h"
#include "render/camera.h"
#include "render/render_frame.h"

bool AcceptDevice(D3DCAPS9* caps, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                  bool /*windowed*/, void* /*userContext*/) {
    IDirect3D9* d3d = DXUTGetD3D9Object();
    const HRESULT hr = d3d->CheckDeviceFormat(caps->AdapterOrdinal, caps->DeviceType, adapterFormat,
                                              D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING,
                                              D3DRTYPE_TEXTURE, backBufferFormat);
    return SUCCEEDED(hr);
}

bool AcceptDeviceSettings(DXUTDeviceSettings* /*settings*/, void* /*userContext*/) {
    return true;
}

HRESULT DeviceCreated(IDirect3DDevice9* device, const D3DSURFACE_DESC* /*backBuffer*/,
                      void* /*userContext*/) {
    GameInstance = new Game();
    CameraInstance = new Camera();
    GameInstance->LoadScene(device);
    GameInstance->Reset(FieldWidth, FieldHeight, kAmmoSpeed);
    CameraInstance->Pitch(kOverheadPitch);
    return S_OK;
}

HRESULT DeviceReset(IDirect3DDevice9* /*device*/, const D3DSURFACE_DESC* /*backBuffer*/,
                    void* /*userContext*/) {
    return S_OK;
}

void AdvanceFrame(double /*time*/, float /*elapsedTime*/, void* /*userContext*/) {
    GameInstance->Update();
    GameInstance->Steer();
}

void RenderFrame(IDirect3DDevice9* device, double /*time*/, float /*elapsedTime*/,
                 void* /*userContext*/) {
    RenderFrame(device, *GameInstance, *CameraInstance);
}

LRESULT HandleMessage(HWND /*window*/, UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/,
                      bool* /*noFurtherProcessing*/, void* /*userContext*/) {
    return 0;
}

void DeviceLost(void* /*userContext*/) {}

void DeviceDestroyed(void* /*userContext*/) {
    if (GameInstance != nullptr) delete GameInstance;
    // Both pointers stay as they are: nothing reads them before the next DeviceCreated.
    delete CameraInstance;
}
