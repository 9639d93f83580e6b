// What the device keeps of a draw from its call until Flush issues it.
#pragma once

#include "platform/gl/gl_api.h"

#include <cstddef>
#include <cstdint>

#include "platform/gl/shaders.h"

namespace platform::gl {

// Everything but geometry, world matrix and material that a draw depends on; one per run of
// draws between state changes.
struct Snapshot {
    bool depthTest;
    bool depthWrite;
    GLenum depthFunc;
    GLenum cullFace;  // 0: no culling
    GLenum polygonMode;
    bool blend;
    GLenum srcBlend;
    GLenum dstBlend;
    GLboolean colorMask[4];
    GLint viewport[4];
    float depthRange[2];
    GLuint texture;  // 0: no texture on stage 0
    GLuint sampler;
    PipelineKey key;  // all but the vertex format's flags, which come with each draw
    StateBlock block;
    std::size_t blockOffset;  // where Flush put block in the uniform buffer
};

// One GL draw to issue: a merged run of instanceCount draws from instanceBase on.
struct DrawRecord {
    std::uint32_t snapshot;
    GLenum mode;
    GLsizei count;     // vertices, or indices when indexType is set
    GLint first;       // first vertex, or base vertex when indexed
    GLenum indexType;  // 0: not indexed
    std::uintptr_t indexOffset;
    GLuint vao;
    GLint vertexFlags;
    std::uint32_t instanceBase;
    std::uint32_t instanceCount;
};

}  // namespace platform::gl
