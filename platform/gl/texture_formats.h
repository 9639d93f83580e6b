// How each Direct3D texture format is laid out for OpenGL, and the DXT decoder used where the
// driver cannot sample S3TC itself.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

#include "platform/d3d9/d3d9.h"

namespace platform::gl {

struct GlTextureFormat {
    bool supported;
    bool compressed;  // upload with glCompressedTexImage2D
    bool decodeDxt;   // decode to RGBA8 on the CPU first
    GLint internalFormat;
    GLenum format;
    GLenum type;
    GLint swizzle[4];  // what the shader sees as r, g, b, a
};

// The upload recipe for a Direct3D format; s3tc says whether the driver samples DXT itself.
GlTextureFormat TextureFormatFor(D3DFORMAT format, bool s3tc);

}  // namespace platform::gl
