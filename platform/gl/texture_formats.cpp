#include "platform/gl/texture_formats.h"

namespace platform::gl {

namespace {

GlTextureFormat Direct(GLint internalFormat, GLenum format, GLenum type, GLint r = GL_RED,
                       GLint g = GL_GREEN, GLint b = GL_BLUE, GLint a = GL_ALPHA) {
    return {true, false, false, internalFormat, format, type, {r, g, b, a}};
}

GlTextureFormat Compressed(GLint internalFormat) {
    return {true, true, false, internalFormat, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
}

GlTextureFormat Decoded() {
    return {true,
            false,
            true,
            GL_RGBA8,
            GL_RGBA,
            GL_UNSIGNED_BYTE,
            {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
}

}  // namespace

GlTextureFormat TextureFormatFor(D3DFORMAT format, bool s3tc) {
    switch (format) {
        // Direct3D's ARGB formats are BGRA in memory. Desktop GL only: ES 3.0 uploads no GL_BGRA
        // nor the _REV packed types.
        case D3DFMT_A8R8G8B8:
            return Direct(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
        case D3DFMT_X8R8G8B8:
            return Direct(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        case D3DFMT_A8B8G8R8:
            return Direct(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
        case D3DFMT_X8B8G8R8:
            return Direct(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        case D3DFMT_R5G6B5:
            return Direct(GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        case D3DFMT_A1R5G5B5:
            return Direct(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
        case D3DFMT_X1R5G5B5:
            return Direct(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, GL_RED, GL_GREEN,
                          GL_BLUE, GL_ONE);
        case D3DFMT_A4R4G4B4:
            return Direct(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV);
        case D3DFMT_X4R4G4B4:
            return Direct(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, GL_RED, GL_GREEN,
                          GL_BLUE, GL_ONE);
        case D3DFMT_L8:
            return Direct(GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_RED, GL_RED, GL_RED, GL_ONE);
        case D3DFMT_A8L8:  // luminance in the low byte
            return Direct(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, GL_RED, GL_RED, GL_RED, GL_GREEN);
        case D3DFMT_A8:
            return Direct(GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        case D3DFMT_DXT1:
            return s3tc ? Compressed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT) : Decoded();
        case D3DFMT_DXT3:
            return s3tc ? Compressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT) : Decoded();
        case D3DFMT_DXT5:
            return s3tc ? Compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT) : Decoded();
        default:
            return {false, false, false, 0, 0, 0, {0, 0, 0, 0}};
    }
}

}  // namespace platform::gl
