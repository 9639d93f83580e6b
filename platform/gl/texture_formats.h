// How each Direct3D texture format is laid out for OpenGL, and the DXT decoder used where the
// driver cannot sample S3TC itself.
#pragma once

#include "platform/gl/gl_api.h"

#include <cstdint>

#include "platform/d3d9/d3d9.h"

namespace platform::gl {

struct GlTextureFormat {
    bool supported;
    bool compressed;  // upload with glCompressedTexImage2D
    bool decodeDxt;   // decode to RGBA8 on the CPU first (DecodeTexels)
    GLint internalFormat;
    GLenum format;
    GLenum type;
    GLint swizzle[4];  // what the shader sees as r, g, b, a
};

// The upload recipe for a Direct3D format; s3tc says whether the driver samples DXT itself.
GlTextureFormat TextureFormatFor(D3DFORMAT format, bool s3tc);

// width x height texels of format, rows packed, as RGBA8 the way GL would sample them (DXT by
// our decoder). On OpenGL ES every format goes this way: no BGRA uploads, no swizzle.
void DecodeTexels(D3DFORMAT format, const std::uint8_t* bits, UINT width, UINT height,
                  std::uint8_t* rgba);

}  // namespace platform::gl
