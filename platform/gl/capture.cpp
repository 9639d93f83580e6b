#include "platform/gl/capture.h"

#include <cstdio>
#include <string>

#include "platform/gl/gl_device.h"
#include "platform/io/wide_text.h"
#include "platform/log/log.h"
#include "platform/png/png_file.h"

namespace platform::gl {

HRESULT ReadBackBuffer(IDirect3DDevice9* device, std::vector<std::uint8_t>& rgba, UINT& width,
                       UINT& height) {
    GlDevice* gl = device ? AsGlDevice(device) : nullptr;
    if (!gl) return D3DERR_INVALIDCALL;
    return gl->ReadBackBuffer(rgba, width, height);
}

HRESULT KeepBackBufferReadable(IDirect3DDevice9* device, bool keep) {
    GlDevice* gl = device ? AsGlDevice(device) : nullptr;
    if (!gl) return D3DERR_INVALIDCALL;
    gl->KeepBackBufferReadable(keep);
    return D3D_OK;
}

HRESULT ReadWindow(IDirect3DDevice9* device, std::vector<std::uint8_t>& rgba, UINT& width,
                   UINT& height) {
    GlDevice* gl = device ? AsGlDevice(device) : nullptr;
    if (!gl) return D3DERR_INVALIDCALL;
    return gl->ReadWindow(rgba, width, height);
}

HRESULT WriteBackBufferPng(IDirect3DDevice9* device, const char* path) {
    if (!path) return D3DERR_INVALIDCALL;
    std::vector<std::uint8_t> rgba;
    UINT width = 0, height = 0;
    HRESULT hr = ReadBackBuffer(device, rgba, width, height);
    if (FAILED(hr)) {
        log::Error("WriteBackBufferPng: the device's back buffer cannot be read");
        return hr;
    }
    std::string error;
    if (!WritePngFile(path, width, height, rgba.data(), PngChannels::kRgb, error)) {
        log::Error(log::Format("Capture: cannot write %s: %s",
                               platform::io::ExcerptPath(path).c_str(), error.c_str()));
        return E_FAIL;
    }
    return S_OK;
}

}  // namespace platform::gl
