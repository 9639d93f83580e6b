#include "platform/gl/capture.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/gl/gl_device.h"

namespace platform::gl {

HRESULT ReadBackBuffer(IDirect3DDevice9* device, std::vector<std::uint8_t>& rgba, UINT& width,
                       UINT& height) {
    GlDevice* gl = device ? AsGlDevice(device) : nullptr;
    if (!gl) return D3DERR_INVALIDCALL;
    return gl->ReadBackBuffer(rgba, width, height);
}

namespace {

// libpng reports errors by longjmp; nothing with a destructor lives in this frame.
bool WriteRows(std::FILE* file, const std::uint8_t* rgba, UINT width, UINT height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are RGBA; the back buffer's alpha is not part of the picture.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (UINT y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba + static_cast<std::size_t>(y) * width * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const char* path, const std::uint8_t* rgba, UINT width, UINT height) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = WriteRows(file, rgba, width, height);
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

HRESULT WriteBackBufferPng(IDirect3DDevice9* device, const char* path) {
    if (!path) return D3DERR_INVALIDCALL;
    std::vector<std::uint8_t> rgba;
    UINT width = 0, height = 0;
    HRESULT hr = ReadBackBuffer(device, rgba, width, height);
    if (FAILED(hr)) {
        std::fprintf(stderr, "WriteBackBufferPng: the device's back buffer cannot be read\n");
        return hr;
    }
    if (!WritePng(path, rgba.data(), width, height)) {
        std::fprintf(stderr, "WriteBackBufferPng: cannot write %s: %s\n", path,
                     std::strerror(errno));
        return E_FAIL;
    }
    return S_OK;
}

}  // namespace platform::gl
