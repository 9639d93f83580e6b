// A device that keeps state and CPU resources, draws nothing, and logs every call: for tests,
// and for tools that need a device but no display.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9/state_device.h"

namespace platform {

class RecordingDevice final : public StateDevice {
  public:
    explicit RecordingDevice(const D3DPRESENT_PARAMETERS& params);

    HRESULT Present(const RECT* source, const RECT* dest, HWND window,
                    const RGNDATA* dirty) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex,
                                 UINT numVertices, UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                            UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                   UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                   const void* vertices, UINT stride) override;

    // Every call since construction or the last ClearCalls, one line each, e.g.
    // "SetRenderState 22 3", "DrawIndexedPrimitive 4 0 0 4 0 2", "SetTexture 0 null".
    const std::vector<std::string>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // Makes the next BeginScene calls return hr (D3D_OK restores normal behaviour).
    void FailBeginScene(HRESULT hr) { beginSceneResult_ = hr; }
    // Makes Reset fail with hr even without default-pool resources (D3D_OK restores).
    void FailReset(HRESULT hr) { resetResult_ = hr; }

  protected:
    HRESULT OnReset(const D3DPRESENT_PARAMETERS& params) override;

  private:
    HRESULT CheckDraw(const char* name, bool indexed);

    std::vector<std::string> calls_;
    HRESULT beginSceneResult_ = D3D_OK;
    HRESULT resetResult_ = D3D_OK;
};

// A recording device with a width x height back buffer and an automatic depth buffer.
RecordingDevice* CreateRecordingDevice(UINT width = 800, UINT height = 600);

}  // namespace platform
