// Issuing the recorded draws: the streams and uniforms in one upload each, then each draw with
// only the state that changed since the one before.
#include <algorithm>
#include <cstring>

#include "platform/gl/gl_device.h"
#include "platform/log/log.h"

namespace platform::gl {

void GlDevice::Upload(GLuint buffer, const std::vector<std::uint8_t>& bytes,
                      std::size_t& capacity) {
    if (bytes.empty()) return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    // A fresh store each time, so the driver need not wait for last frame's draws.
    capacity = std::max(capacity, bytes.size());
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
}

void GlDevice::ApplySnapshot(const Snapshot& s) {
    const bool all = !appliedValid_;
    Snapshot& a = applied_;
    if (all || s.depthTest != a.depthTest)
        s.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    if (all || s.depthWrite != a.depthWrite) glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    if (all || s.depthFunc != a.depthFunc) glDepthFunc(s.depthFunc);
    if (all || s.cullFace != a.cullFace) {
        if (s.cullFace) {
            glEnable(GL_CULL_FACE);
            glCullFace(s.cullFace);
        } else {
            glDisable(GL_CULL_FACE);
        }
    }
#if VEERBIRD_GL_ES
    if (s.polygonMode != kFill)
        log::WarnOnce("ES fill mode",
                      "IDirect3DDevice9: D3DRS_FILLMODE other than solid is drawn "
                      "solid on OpenGL ES (no polygon modes)");
#else
    if (all || s.polygonMode != a.polygonMode) glPolygonMode(GL_FRONT_AND_BACK, s.polygonMode);
#endif
    if (all || s.blend != a.blend) s.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    if (all || s.srcBlend != a.srcBlend || s.dstBlend != a.dstBlend)
        glBlendFunc(s.srcBlend, s.dstBlend);
    if (all || std::memcmp(s.colorMask, a.colorMask, sizeof s.colorMask) != 0)
        glColorMask(s.colorMask[0], s.colorMask[1], s.colorMask[2], s.colorMask[3]);
    if (all || std::memcmp(s.viewport, a.viewport, sizeof s.viewport) != 0)
        glViewport(s.viewport[0], GlRow(s.viewport[1], s.viewport[3]), s.viewport[2],
                   s.viewport[3]);
    if (all || std::memcmp(s.depthRange, a.depthRange, sizeof s.depthRange) != 0) {
#if VEERBIRD_GL_ES
        glDepthRangef(s.depthRange[0], s.depthRange[1]);
#else
        glDepthRange(s.depthRange[0], s.depthRange[1]);
#endif
    }
    if (all || s.texture != a.texture) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, s.texture);
    }
    if (all || s.sampler != a.sampler) glBindSampler(0, s.sampler);
    if (all || s.blockOffset != a.blockOffset)
        glBindBufferRange(GL_UNIFORM_BUFFER, kStateBlockBinding, stateBlock_,
                          static_cast<GLintptr>(s.blockOffset), sizeof(StateBlock));
    applied_ = s;
    appliedValid_ = true;
}

void GlDevice::Flush() {
    ReleaseHeldFrame();
    if (records_.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, Target());
    {
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        const std::size_t bytes = instances_.size() * sizeof(float);
        instanceCapacity_ = std::max(instanceCapacity_, bytes);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr,
                     GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());
    }
    Upload(streamVertices_, stagedVertices_, streamVertexCapacity_);
    Upload(streamIndices_, stagedIndices_, streamIndexCapacity_);
    // Every snapshot's uniforms in one upload, each at its own offset, so that changing them
    // between draws never waits for the draws before; equal neighbours share one copy.
    stagedBlocks_.clear();
    for (std::size_t i = 0; i < snapshots_.size(); ++i) {
        Snapshot& s = snapshots_[i];
        if (i > 0 && std::memcmp(&s.block, &snapshots_[i - 1].block, sizeof s.block) == 0) {
            s.blockOffset = snapshots_[i - 1].blockOffset;
            continue;
        }
        s.blockOffset = AppendStream(stagedBlocks_, &s.block, sizeof s.block, blockAlignment_);
    }
    Upload(stateBlock_, stagedBlocks_, stateBlockCapacity_);
    std::uint32_t current = UINT32_MAX;
    for (const DrawRecord& r : records_) {
        if (r.snapshot != current || !appliedValid_) {
            ApplySnapshot(snapshots_[r.snapshot]);
            current = r.snapshot;
        }
        PipelineKey pipeline = applied_.key;
        pipeline.flags |= r.vertexFlags;
        const std::uint64_t key = pipeline.Packed();
        if (key != appliedKey_) {
            const GLuint program = ProgramFor(key, pipeline);
            // A program that does not build leaves the draw out rather than drawing it wrong.
            if (!program) continue;
            if (program != appliedProgram_) glUseProgram(program);
            appliedProgram_ = program;
            appliedKey_ = key;
        }
        if (r.vao != boundVao_) {
            glBindVertexArray(r.vao);
            boundVao_ = r.vao;
        }
        // GL 3.3 has no base instance: point the per-draw attributes at this run's first.
        const std::uintptr_t base =
            static_cast<std::uintptr_t>(r.instanceBase) * kVec4sPerInstance * 4 * sizeof(float);
        for (GLuint k = 0; k < kVec4sPerInstance; ++k)
            glVertexAttribPointer(kAttribInstance + k, 4, GL_FLOAT, GL_FALSE,
                                  kVec4sPerInstance * 4 * sizeof(float),
                                  reinterpret_cast<const void*>(base + k * 4 * sizeof(float)));
        const GLsizei instances = static_cast<GLsizei>(r.instanceCount);
        if (r.indexType) {
#if VEERBIRD_GL_ES
            // The base vertex is in the vertex array's offset (Record).
            glDrawElementsInstanced(r.mode, r.count, r.indexType,
                                    reinterpret_cast<const void*>(r.indexOffset), instances);
#else
            glDrawElementsInstancedBaseVertex(r.mode, r.count, r.indexType,
                                              reinterpret_cast<const void*>(r.indexOffset),
                                              instances, r.first);
#endif
        } else {
            glDrawArraysInstanced(r.mode, r.first, r.count, instances);
        }
        ++glDrawCalls_;
        // The rasterizer starts on the first draw, usually the background and the most pixels,
        // while the rest are set up; otherwise it would wait for the whole frame.
        if (&r == &records_.front() && records_.size() > 1) glFlush();
    }
    KeepIssuedDraws();
    DiscardRecords();
}

void GlDevice::DiscardRecords() {
    records_.clear();
    snapshots_.clear();
    instances_.clear();
    stagedVertices_.clear();
    stagedIndices_.clear();
    snapshotValid_ = false;
}

}  // namespace platform::gl
