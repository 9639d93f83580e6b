// The callbacks through which the framework drives the game; wWinMain registers them.
#pragma once

#include "app/registration.h"
#include "platform/framework/dxut.h"

// Admits a candidate device when its back-buffer format blends after the pixel shader.
bool AcceptDevice(D3DCAPS9* caps, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                  bool windowed, void* userContext);
// Takes the framework's proposed settings as they are.
bool AcceptDeviceSettings(DXUTDeviceSettings* settings, void* userContext);
// Makes the one Game and Camera, loads the scene, resets the game and tilts the camera.
HRESULT DeviceCreated(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer,
                      void* userContext);
// Nothing to restore: the scene keeps its resources across a reset.
HRESULT DeviceReset(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer, void* userContext);
// One frame of the game: the state machine, then the steering poll.
void AdvanceFrame(double time, float elapsedTime, void* userContext);
// Draws GameInstance as seen by CameraInstance (render/render_frame.h); the times are unused.
void RenderFrame(IDirect3DDevice9* device, double time, float elapsedTime, void* userContext);
// Leaves every message to the framework.
LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                      bool* noFurtherProcessing, void* userContext);
void DeviceLost(void* userContext);
// Deletes the Game (which releases its scene) and the Camera.
void DeviceDestroyed(void* userContext);

// The game's nine, as wWinMain registers them.
inline constexpr FrameworkCallbacks kGameCallbacks = {
    AcceptDevice,    DeviceCreated,        DeviceReset,   RenderFrame,  DeviceLost,
    DeviceDestroyed, AcceptDeviceSettings, HandleMessage, AdvanceFrame,
};
