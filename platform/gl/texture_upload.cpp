// Textures copied to their GL textures when their contents changed, in the form the driver
// samples best.
#include <memory>

#include "platform/d3d9/dxt.h"
#include "platform/gl/backend_objects.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/texture_formats.h"

namespace platform::gl {

void GlDevice::DecodeWithDriver(GLenum compressedFormat, const Texture::Level& level) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (!scratchTexture_) glGenTextures(1, &scratchTexture_);
    glBindTexture(GL_TEXTURE_2D, scratchTexture_);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, compressedFormat, static_cast<GLsizei>(level.width),
                           static_cast<GLsizei>(level.height), 0,
                           static_cast<GLsizei>(level.bits.size()), level.bits.data());
    upload_.resize(static_cast<std::size_t>(level.width) * level.height * 4);
#if VEERBIRD_GL_ES
    // ES has no texture read-back; its formats never come here (TextureFormatFor).
    DecodeTexels(D3DFMT_DXT5, level.bits.data(), level.width, level.height, upload_.data());
#else
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, upload_.data());
#endif
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

bool GlDevice::PrepareTexture() {
    Texture* texture = State().textures[0];
    if (!texture) return true;
    ResourceState& state = texture->State();
    auto* object = static_cast<GlTextureObject*>(state.Backend());
    if (object && object->version == state.Version()) return true;
    const GlTextureFormat format = TextureFormatFor(texture->Format(), driver_.s3tc);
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
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Texture::Level& l = levels[i];
        const GLint level = static_cast<GLint>(i);
        const GLsizei w = static_cast<GLsizei>(l.width), h = static_cast<GLsizei>(l.height);
        if (format.compressed && driver_.software && texture->Format() != D3DFMT_DXT5) {
            // A software rasterizer samples plain texels several times faster than blocks. Our
            // decoder gives the very texels the driver's would (a test holds it to that) without
            // the driver's read-back, tens of milliseconds on the sky alone.
            upload_.resize(static_cast<std::size_t>(l.width) * l.height * 4);
            DecodeDxt(texture->Format(), l.bits.data(), l.width, l.height, upload_.data(),
                      DxtRounding::kSoftwareRasterizer);
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         upload_.data());
        } else if (format.compressed && driver_.software) {
            // DXT5's alpha is interpolated in a way of the driver's own: let it decode.
            DecodeWithDriver(static_cast<GLenum>(format.internalFormat), l);
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         upload_.data());
        } else if (format.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, level, static_cast<GLenum>(format.internalFormat),
                                   w, h, 0, static_cast<GLsizei>(l.bits.size()), l.bits.data());
        } else if (format.decodeDxt) {
            upload_.resize(static_cast<std::size_t>(l.width) * l.height * 4);
            DecodeTexels(texture->Format(), l.bits.data(), l.width, l.height, upload_.data());
            glTexImage2D(GL_TEXTURE_2D, level, format.internalFormat, w, h, 0, format.format,
                         format.type, upload_.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, level, format.internalFormat, w, h, 0, format.format,
                         format.type, l.bits.data());
        }
    }
    object->version = state.Version();
    return true;
}

}  // namespace platform::gl
