// Textures copied to their GL textures when their contents changed, in the form the driver
// samples best.
#include <algorithm>
#include <memory>

#include "platform/d3d9/dxt.h"
#include "platform/d3d9/formats.h"
#include "platform/gl/backend_objects.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/texture_formats.h"

namespace platform::gl {

namespace {

// Rows a level decoded on the CPU is handed over in: a multiple of DXT's four, so that the
// scratch stays a strip of the widest level whatever the texture's height.
constexpr UINT kStripRows = 64;

}  // namespace

void GlDevice::DecodeWithDriver(GLenum compressedFormat, const std::uint8_t* blocks, UINT width,
                                UINT rows, std::size_t bytes) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (!scratchTexture_) glGenTextures(1, &scratchTexture_);
    glBindTexture(GL_TEXTURE_2D, scratchTexture_);
    // Blocks are decoded alone: a strip of them decodes as it would in the whole level.
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, compressedFormat, static_cast<GLsizei>(width),
                           static_cast<GLsizei>(rows), 0, static_cast<GLsizei>(bytes), blocks);
#if VEERBIRD_GL_ES
    // ES has no texture read-back; its formats never come here (TextureFormatFor).
    DecodeTexels(D3DFMT_DXT5, blocks, width, rows, upload_.data());
#else
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, upload_.data());
#endif
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

void GlDevice::UploadDecoded(D3DFORMAT format, const Texture::Level& l, GLint level,
                             const GlTextureFormat& to, GLenum driverDecodes) {
    const GLsizei w = static_cast<GLsizei>(l.width);
    glTexImage2D(GL_TEXTURE_2D, level, to.internalFormat, w, static_cast<GLsizei>(l.height), 0,
                 to.format, to.type, nullptr);
    for (UINT y = 0; y < l.height; y += kStripRows) {
        const UINT rows = std::min(kStripRows, l.height - y);
        const std::uint8_t* bits = l.bits.data() + std::size_t{RowCount(format, y)} * l.pitch;
        upload_.resize(std::size_t{l.width} * rows * 4);
        if (driverDecodes)
            DecodeWithDriver(driverDecodes, bits, l.width, rows,
                             std::size_t{RowCount(format, rows)} * l.pitch);
        else
            DecodeTexels(format, bits, l.width, rows, upload_.data());
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, static_cast<GLint>(y), w,
                        static_cast<GLsizei>(rows), to.format, to.type, upload_.data());
    }
}

bool GlDevice::PrepareTexture() {
    Texture* texture = State().textures[0];
    if (!texture) return true;
    ResourceState& state = texture->State();
    auto* object = static_cast<GlTextureObject*>(state.Backend());
    if (object && object->version == state.Version()) return true;
    const D3DFORMAT d3dFormat = texture->Format();
    const GlTextureFormat format = TextureFormatFor(d3dFormat, driver_.s3tc);
    if (!format.supported) return false;
    Flush();
    ContentsChanged();
    const bool created = !object;
    if (created) {
        auto owned = std::make_unique<GlTextureObject>(this);
        object = owned.get();
        glGenTextures(1, &object->name);
        state.SetBackend(std::move(owned));
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, object->name);
    appliedValid_ = false;
    const auto& levels = texture->Levels();
    if (created) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
#if !VEERBIRD_GL_ES
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
#endif
    }
    // What a software rasterizer gets instead of blocks: plain texels, several times faster to
    // sample. Our decoder gives the very texels the driver's would (a test holds it to that)
    // without the driver's read-back, except for DXT5, whose alpha the driver interpolates in a
    // way of its own.
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Texture::Level& l = levels[i];
        const GLint level = static_cast<GLint>(i);
        if (format.compressed && driver_.software) {
            const bool driverDecodes = d3dFormat == D3DFMT_DXT5;
            UploadDecoded(d3dFormat, l, level, DecodedFormat(),
                          driverDecodes ? static_cast<GLenum>(format.internalFormat) : 0);
        } else if (format.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, level, static_cast<GLenum>(format.internalFormat),
                                   static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height), 0,
                                   static_cast<GLsizei>(l.bits.size()), l.bits.data());
        } else if (format.decode) {
            UploadDecoded(d3dFormat, l, level, format, 0);
        } else {
            glTexImage2D(GL_TEXTURE_2D, level, format.internalFormat, static_cast<GLsizei>(l.width),
                         static_cast<GLsizei>(l.height), 0, format.format, format.type,
                         l.bits.data());
        }
    }
    object->version = state.Version();
    return true;
}

}  // namespace platform::gl
