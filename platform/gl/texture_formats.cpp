#include "platform/gl/texture_formats.h"

#include "platform/d3d9/dxt.h"

namespace platform::gl {

namespace {

[[maybe_unused]] GlTextureFormat Direct(GLint internalFormat, GLenum format, GLenum type,
                                        GLint r = GL_RED, GLint g = GL_GREEN, GLint b = GL_BLUE,
                                        GLint a = GL_ALPHA) {
    return {true, false, false, internalFormat, format, type, {r, g, b, a}};
}

[[maybe_unused]] GlTextureFormat Compressed(GLint internalFormat) {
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

// n-bit unsigned normalized to the nearest 8-bit value: the channel samples as value / max.
std::uint8_t Widen(unsigned value, unsigned bits) {
    const unsigned max = (1u << bits) - 1;
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

}  // namespace

void DecodeTexels(D3DFORMAT format, const std::uint8_t* bits, UINT width, UINT height,
                  std::uint8_t* rgba) {
    if (format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5) {
        DecodeDxt(format, bits, width, height, rgba, DxtRounding::kSoftwareRasterizer);
        return;
    }
    const std::size_t count = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* out = rgba + i * 4;
        unsigned r = 0, g = 0, b = 0, a = 255;
        switch (format) {
            case D3DFMT_A8R8G8B8:
            case D3DFMT_X8R8G8B8:
                b = bits[i * 4], g = bits[i * 4 + 1], r = bits[i * 4 + 2];
                if (format == D3DFMT_A8R8G8B8) a = bits[i * 4 + 3];
                break;
            case D3DFMT_A8B8G8R8:
            case D3DFMT_X8B8G8R8:
                r = bits[i * 4], g = bits[i * 4 + 1], b = bits[i * 4 + 2];
                if (format == D3DFMT_A8B8G8R8) a = bits[i * 4 + 3];
                break;
            case D3DFMT_R5G6B5:
            case D3DFMT_A1R5G5B5:
            case D3DFMT_X1R5G5B5:
            case D3DFMT_A4R4G4B4:
            case D3DFMT_X4R4G4B4: {
                const unsigned v = bits[i * 2] | (bits[i * 2 + 1] << 8);
                if (format == D3DFMT_R5G6B5) {
                    r = Widen(v >> 11, 5), g = Widen((v >> 5) & 63, 6), b = Widen(v & 31, 5);
                } else if (format == D3DFMT_A4R4G4B4 || format == D3DFMT_X4R4G4B4) {
                    r = Widen((v >> 8) & 15, 4), g = Widen((v >> 4) & 15, 4), b = Widen(v & 15, 4);
                    if (format == D3DFMT_A4R4G4B4) a = Widen(v >> 12, 4);
                } else {
                    r = Widen((v >> 10) & 31, 5), g = Widen((v >> 5) & 31, 5), b = Widen(v & 31, 5);
                    if (format == D3DFMT_A1R5G5B5) a = (v >> 15) ? 255 : 0;
                }
                break;
            }
            case D3DFMT_L8:
                r = g = b = bits[i];
                break;
            case D3DFMT_A8L8:
                r = g = b = bits[i * 2], a = bits[i * 2 + 1];
                break;
            case D3DFMT_A8:
                a = bits[i];
                break;
            default:
                break;
        }
        out[0] = static_cast<std::uint8_t>(r);
        out[1] = static_cast<std::uint8_t>(g);
        out[2] = static_cast<std::uint8_t>(b);
        out[3] = static_cast<std::uint8_t>(a);
    }
}

#if VEERBIRD_GL_ES

// ES uploads neither BGRA nor the packed _REV types and WebGL has no swizzle: RGBA8 always.
GlTextureFormat TextureFormatFor(D3DFORMAT format, bool /*s3tc*/) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8:
        case D3DFMT_R5G6B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_L8:
        case D3DFMT_A8L8:
        case D3DFMT_A8:
        case D3DFMT_DXT1:
        case D3DFMT_DXT3:
        case D3DFMT_DXT5:
            return Decoded();
        default:
            return {false, false, false, 0, 0, 0, {0, 0, 0, 0}};
    }
}

#else

GlTextureFormat TextureFormatFor(D3DFORMAT format, bool s3tc) {
    switch (format) {
        // Direct3D's ARGB formats are BGRA in memory.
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

#endif

}  // namespace platform::gl
