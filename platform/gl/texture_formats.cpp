#include "platform/gl/texture_formats.h"

#include "platform/d3d9/formats.h"
#include "platform/d3d9/texels.h"

namespace platform::gl {

namespace {

#if !VEERBIRD_GL_ES

// What each of the table's GL layouts is to the driver.
struct Layout {
    GLint internalFormat;
    GLenum format;  // 0 for compressed blocks
    GLenum type;
};

Layout LayoutOf(GlPixels pixels) {
    switch (pixels) {
        case GlPixels::kBgra8:
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
        case GlPixels::kRgba8:
            return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        case GlPixels::kRgb565:
            return {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        case GlPixels::kBgra5551:
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        case GlPixels::kBgra4444:
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        case GlPixels::kRed8:
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        case GlPixels::kRedGreen8:
            return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
        case GlPixels::kDxt1:
            return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0};
        case GlPixels::kDxt3:
            return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0};
        case GlPixels::kDxt5:
            return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0};
        case GlPixels::kNone:
            break;
    }
    return {0, 0, 0};
}

GLint Swizzle(GlChannel channel) {
    constexpr GLint kChannels[] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO, GL_ONE};
    return kChannels[static_cast<int>(channel)];
}

#endif

}  // namespace

GlTextureFormat DecodedFormat() {
    return {true,
            false,
            true,
            GL_RGBA8,
            GL_RGBA,
            GL_UNSIGNED_BYTE,
            {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
}

void DecodeTexels(D3DFORMAT format, const std::uint8_t* bits, UINT width, UINT height,
                  std::uint8_t* rgba) {
    platform::DecodeTexels(format, bits, width, height, rgba, Widening::kNearest,
                           DxtRounding::kSoftwareRasterizer);
}

GlTextureFormat TextureFormatFor(D3DFORMAT format, [[maybe_unused]] bool s3tc) {
    const FormatInfo* row = FindFormat(format);
    if (!row || row->gl == GlPixels::kNone) return {false, false, false, 0, 0, 0, {0, 0, 0, 0}};
#if VEERBIRD_GL_ES
    return DecodedFormat();
#else
    if (row->blockCompressed && !s3tc) return DecodedFormat();
    const Layout layout = LayoutOf(row->gl);
    return {true,
            row->blockCompressed,
            false,
            layout.internalFormat,
            layout.format,
            layout.type,
            {Swizzle(row->swizzle.r), Swizzle(row->swizzle.g), Swizzle(row->swizzle.b),
             Swizzle(row->swizzle.a)}};
#endif
}

}  // namespace platform::gl
