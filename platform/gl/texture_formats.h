// How each Direct3D texture format is laid out for OpenGL, from the format table, and the texel
// decoder used where the driver cannot take a format as it is.
#pragma once

#include "platform/gl/gl_api.h"

#include <cstdint>

#include "platform/d3d9/d3d9.h"

namespace platform::gl {

struct GlTextureFormat {
    bool supported;
    bool compressed;  // upload with glCompressedTexImage2D
    bool decode;      // decode to RGBA8 on the CPU first (DecodeTexels)
    GLint internalFormat;
    GLenum format;
    GLenum type;
    GLint swizzle[4];  // what the shader sees as r, g, b, a
};

// The upload recipe for a Direct3D format; s3tc says whether the driver samples DXT itself. On
// OpenGL ES every format is decoded: ES uploads neither BGRA nor the packed _REV types, and
// WebGL has no swizzle.
GlTextureFormat TextureFormatFor(D3DFORMAT format, bool s3tc);

// The recipe of a format decoded to RGBA8 on the CPU.
GlTextureFormat DecodedFormat();

// width x height texels of format, rows packed, as RGBA8 the way GL would sample them: short
// channels to the nearest byte, DXT as Mesa's software rasterizer rounds it.
void DecodeTexels(D3DFORMAT format, const std::uint8_t* bits, UINT width, UINT height,
                  std::uint8_t* rgba);

}  // namespace platform::gl
