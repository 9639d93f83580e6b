// GL objects made once per key and kept: vertex arrays, samplers and programs.
#include <cstring>

#include "platform/gl/gl_device.h"
#include "platform/gl/state_translation.h"

namespace platform::gl {

namespace {

constexpr std::size_t kMaxPrograms = 64;

}  // namespace

GLuint GlDevice::VaoFor(GLuint vertexBuffer, UINT offset, UINT stride, DWORD fvf,
                        GLuint indexBuffer, const VertexLayout& layout) {
    const DWORD texIndex = State().stageStates[0][D3DTSS_TEXCOORDINDEX];
    for (const VaoEntry& e : vaos_) {
        if (e.vertexBuffer == vertexBuffer && e.indexBuffer == indexBuffer && e.offset == offset &&
            e.stride == stride && e.fvf == fvf && e.texIndex == texIndex)
            return e.vao;
    }
    if (vaos_.size() >= 256) {
        // Stale entries of buffers that are gone are removed with them; this only bounds churn.
        if (boundVao_ == vaos_.front().vao) boundVao_ = 0;
        glDeleteVertexArrays(1, &vaos_.front().vao);
        vaos_.erase(vaos_.begin());
    }
    VaoEntry e{vertexBuffer, indexBuffer, offset, stride, fvf, texIndex, 0};
    glGenVertexArrays(1, &e.vao);
    glBindVertexArray(e.vao);
    boundVao_ = e.vao;
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    const auto at = [offset](GLint o) {
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset) +
                                             static_cast<std::uintptr_t>(o));
    };
    const GLsizei s = static_cast<GLsizei>(stride);
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, layout.positionSize, GL_FLOAT, GL_FALSE, s, at(0));
    if (layout.normalOffset >= 0) {
        glEnableVertexAttribArray(kAttribNormal);
        glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, s, at(layout.normalOffset));
    }
    // D3DCOLOR is BGRA in memory. ES 3.0 has no GL_BGRA attribute size: its shader turns the
    // bytes round instead (COLOURS_AS_STORED).
    if (layout.diffuseOffset >= 0) {
        glEnableVertexAttribArray(kAttribDiffuse);
        glVertexAttribPointer(kAttribDiffuse, kColourAttributeSize, GL_UNSIGNED_BYTE, GL_TRUE, s,
                              at(layout.diffuseOffset));
    }
    if (layout.specularOffset >= 0) {
        glEnableVertexAttribArray(kAttribSpecular);
        glVertexAttribPointer(kAttribSpecular, kColourAttributeSize, GL_UNSIGNED_BYTE, GL_TRUE, s,
                              at(layout.specularOffset));
    }
    if (layout.texOffset >= 0) {
        glEnableVertexAttribArray(kAttribTexCoord);
        glVertexAttribPointer(kAttribTexCoord, layout.texSize, GL_FLOAT, GL_FALSE, s,
                              at(layout.texOffset));
    }
    // The per-draw data advances once per instance; Flush points it at each run's first.
    for (GLuint k = 0; k < kVec4sPerInstance; ++k) {
        glEnableVertexAttribArray(kAttribInstance + k);
        glVertexAttribDivisor(kAttribInstance + k, 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    vaos_.push_back(e);
    return e.vao;
}

GLuint GlDevice::SamplerFor(const DWORD* ss) {
    const DWORD key[6] = {ss[D3DSAMP_MINFILTER], ss[D3DSAMP_MAGFILTER], ss[D3DSAMP_MIPFILTER],
                          ss[D3DSAMP_ADDRESSU],  ss[D3DSAMP_ADDRESSV],  ss[D3DSAMP_BORDERCOLOR]};
    for (const SamplerEntry& e : samplers_)
        if (std::memcmp(e.key, key, sizeof key) == 0) return e.sampler;
    if (key[0] == D3DTEXF_ANISOTROPIC || key[1] == D3DTEXF_ANISOTROPIC)
        Unimplemented(kWarnAnisotropic, "IDirect3DDevice9",
                      "anisotropic filtering is done as linear");
    if (ss[D3DSAMP_MIPMAPLODBIAS] != 0 || ss[D3DSAMP_MAXMIPLEVEL] != 0)
        Unimplemented(kWarnLodBias, "IDirect3DDevice9",
                      "MIPMAPLODBIAS and MAXMIPLEVEL are ignored");
    SamplerEntry e{};
    std::memcpy(e.key, key, sizeof key);
    glGenSamplers(1, &e.sampler);
    glSamplerParameteri(e.sampler, GL_TEXTURE_MIN_FILTER, MinFilter(key[0], key[2]));
    glSamplerParameteri(e.sampler, GL_TEXTURE_MAG_FILTER, MagFilter(key[1]));
    glSamplerParameteri(e.sampler, GL_TEXTURE_WRAP_S, AddressMode(key[3]));
    glSamplerParameteri(e.sampler, GL_TEXTURE_WRAP_T, AddressMode(key[4]));
    const D3DCOLOR b = key[5];
    const float border[4] = {
        static_cast<float>((b >> 16) & 0xFF) / 255.0f, static_cast<float>((b >> 8) & 0xFF) / 255.0f,
        static_cast<float>(b & 0xFF) / 255.0f, static_cast<float>((b >> 24) & 0xFF) / 255.0f};
#if VEERBIRD_GL_ES
    (void)border;  // ES 3.0 has no border colour, nor border clamp (AddressMode)
#else
    glSamplerParameterfv(e.sampler, GL_TEXTURE_BORDER_COLOR, border);
#endif
    samplers_.push_back(e);
    return e.sampler;
}

GLuint GlDevice::ProgramFor(std::uint64_t key, const PipelineKey& pipeline) {
    for (const ProgramEntry& e : programs_)
        if (e.key == key) return e.program;
    if (programs_.size() >= kMaxPrograms) {
        // A bound on churn only: a frame uses a handful.
        auto oldest = programs_.begin();
        if (oldest->program == appliedProgram_) ++oldest;
        if (oldest->program) glDeleteProgram(oldest->program);
        programs_.erase(oldest);
    }
    // A failure is kept too, so that its log is printed once.
    const GLuint program = BuildProgram(pipeline);
    programs_.push_back({key, program});
    if (program) {
        appliedProgram_ = program;  // BuildProgram left it in use
        appliedKey_ = key;
    }
    return program;
}

}  // namespace platform::gl
