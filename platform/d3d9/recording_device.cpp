#include "platform/d3d9/recording_device.h"

#include "platform/log/log.h"

namespace platform {

RecordingDevice::RecordingDevice(const D3DPRESENT_PARAMETERS& params)
    : StateDevice(nullptr, D3DADAPTER_DEFAULT, D3DDEVTYPE_NULLREF, params) {
    SetCallLog(&calls_);
}

RecordingDevice* CreateRecordingDevice(UINT width, UINT height) {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    return new RecordingDevice(params);
}

HRESULT RecordingDevice::OnReset(const D3DPRESENT_PARAMETERS& /*params*/) {
    return resetResult_;
}

HRESULT RecordingDevice::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
    Log("Present");
    return InScene() ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT RecordingDevice::BeginScene() {
    Log("BeginScene");
    if (FAILED(beginSceneResult_)) return beginSceneResult_;
    return EnterScene();
}

HRESULT RecordingDevice::EndScene() {
    Log("EndScene");
    return LeaveScene();
}

HRESULT RecordingDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                               float z, DWORD stencil) {
    Log("Clear %u %s 0x%x 0x%08x %.9g %u", static_cast<unsigned>(count), rects ? "rects" : "null",
        static_cast<unsigned>(flags), static_cast<unsigned>(color), z,
        static_cast<unsigned>(stencil));
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT RecordingDevice::CheckDraw(const char* name, bool indexed) {
    if (!InScene()) {
        log::Error(log::Format("IDirect3DDevice9::%s: outside BeginScene/EndScene", name));
        return D3DERR_INVALIDCALL;
    }
    if (!State().streamSource || (indexed && !State().indices)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex,
                                       UINT primitiveCount) {
    Log("DrawPrimitive %u %u %u", type, startVertex, primitiveCount);
    return CheckDraw("DrawPrimitive", false);
}

HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex,
                                              UINT numVertices, UINT startIndex,
                                              UINT primitiveCount) {
    Log("DrawIndexedPrimitive %u %d %u %u %u %u", type, baseVertex, minIndex, numVertices,
        startIndex, primitiveCount);
    return CheckDraw("DrawIndexedPrimitive", true);
}

HRESULT RecordingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                         const void* vertices, UINT stride) {
    Log("DrawPrimitiveUP %u %u %u", type, primitiveCount, stride);
    if (!vertices) return D3DERR_INVALIDCALL;
    if (!InScene()) return D3DERR_INVALIDCALL;
    return SetStreamSource(0, nullptr, 0, 0);
}

HRESULT RecordingDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex,
                                                UINT numVertices, UINT primitiveCount,
                                                const void* indices, D3DFORMAT indexFormat,
                                                const void* vertices, UINT stride) {
    Log("DrawIndexedPrimitiveUP %u %u %u %u %u %u", type, minIndex, numVertices, primitiveCount,
        indexFormat, stride);
    if (!vertices || !indices) return D3DERR_INVALIDCALL;
    if (!InScene()) return D3DERR_INVALIDCALL;
    HRESULT hr = SetStreamSource(0, nullptr, 0, 0);
    if (SUCCEEDED(hr)) hr = SetIndices(nullptr);
    return hr;
}

}  // namespace platform
