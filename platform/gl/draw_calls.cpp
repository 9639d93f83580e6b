// The draw calls: checked, recorded with the state they need, and merged into the run before
// when only the world matrix and material differ.
#include <cstdio>
#include <cstring>

#include "platform/gl/culling.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/state_translation.h"
#include "platform/gl/vertex_input.h"
#include "platform/log/log.h"

namespace platform::gl {

namespace {

// State changes that need a new snapshot; world and material travel with each draw instead,
// and geometry is compared draw by draw.
constexpr std::uint32_t kSnapshotBits = kDirtyView | kDirtyProjection | kDirtyLights |
                                        kDirtyRenderStates | kDirtySamplers | kDirtyStages |
                                        kDirtyTextures | kDirtyViewport;

}  // namespace

HRESULT GlDevice::Record(const char* name, D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed,
                         GLuint vertexBuffer, UINT vertexOffset, UINT stride, GLuint indexBuffer,
                         GLenum indexType, std::uintptr_t indexOffset, GLint first) {
    GLenum mode = 0;
    GLsizei count = 0;
    if (!Primitive(type, primitiveCount, &mode, &count)) {
        log::Error(log::Format("IDirect3DDevice9::%s: bad primitive type %u or count %u", name,
                               type, primitiveCount));
        return D3DERR_INVALIDCALL;
    }
    const VertexLayout layout =
        LayoutFor(State().fvf, State().stageStates[0][D3DTSS_TEXCOORDINDEX]);
    if (!layout.valid) {
        Unimplemented(kWarnFvf, "IDirect3DDevice9",
                      "vertex formats other than XYZ or XYZRHW (blend weights, "
                      "XYZW, no position) are not supported; such draws are refused");
        return D3DERR_INVALIDCALL;
    }
    if (!PrepareTexture()) return D3DERR_INVALIDCALL;
    if (!indexed) indexType = 0;

    const std::uint32_t dirty = TakeDirty();
    if ((dirty & kSnapshotBits) || !snapshotValid_ || snapshots_.empty()) {
        snapshots_.emplace_back();
        BuildSnapshot(snapshots_.back());
        snapshotValid_ = true;
    }
    const std::uint32_t snapshot = static_cast<std::uint32_t>(snapshots_.size() - 1);
    if (kGlEs && indexType && first != 0) {
        // ES 3.0 has no base vertex: the vertex array starts at the base vertex instead.
        const long long start = static_cast<long long>(vertexOffset) +
                                static_cast<long long>(first) * static_cast<long long>(stride);
        if (start < 0) {
            log::Error(
                log::Format("IDirect3DDevice9::%s: base vertex %d before the buffer", name, first));
            return D3DERR_INVALIDCALL;
        }
        vertexOffset = static_cast<UINT>(start);
        first = 0;
    }
    const GLuint vao = VaoFor(vertexBuffer, vertexOffset, stride, State().fvf, indexBuffer, layout);
    const std::uint32_t instance =
        static_cast<std::uint32_t>(instances_.size() / (kVec4sPerInstance * 4));
    PushInstance();

    if (!records_.empty()) {
        DrawRecord& last = records_.back();
        if (last.snapshot == snapshot && last.mode == mode && last.count == count &&
            last.first == first && last.indexType == indexType && last.indexOffset == indexOffset &&
            last.vao == vao && last.vertexFlags == layout.flags &&
            last.instanceBase + last.instanceCount == instance) {
            ++last.instanceCount;
            return D3D_OK;
        }
    }
    records_.push_back(
        {snapshot, mode, count, first, indexType, indexOffset, vao, layout.flags, instance, 1});
    return D3D_OK;
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    Log("DrawPrimitive %u %u %u", type, startVertex, primitiveCount);
    if (!InScene()) return D3DERR_INVALIDCALL;
    VertexBuffer* vb = State().streamSource;
    if (!vb) return D3DERR_INVALIDCALL;
    MakeCurrent();
    GLenum mode = 0;
    GLsizei count = 0;
    const UINT stride = State().streamStride;
    if (!Primitive(type, primitiveCount, &mode, &count)) {
        log::Error(log::Format("IDirect3DDevice9::DrawPrimitive: bad primitive type %u or count %u",
                               type, primitiveCount));
        return D3DERR_INVALIDCALL;
    }
    if (stride == 0 ||
        (static_cast<std::uint64_t>(startVertex) + static_cast<std::uint64_t>(count)) * stride +
                State().streamOffset >
            vb->Size()) {
        log::Error("IDirect3DDevice9::DrawPrimitive: vertices outside the buffer");
        return D3DERR_INVALIDCALL;
    }
    const GLuint name = PrepareBuffer(vb->State(), vb->Data(), vb->Size());
    if (OutsideView(State(), viewProjection_, vb, startVertex, static_cast<UINT>(count)))
        return D3D_OK;
    return Record("DrawPrimitive", type, primitiveCount, false, name, State().streamOffset, stride,
                  0, 0, 0, static_cast<GLint>(startVertex));
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex,
                                       UINT numVertices, UINT startIndex, UINT primitiveCount) {
    Log("DrawIndexedPrimitive %u %d %u %u %u %u", type, baseVertex, minIndex, numVertices,
        startIndex, primitiveCount);
    if (!InScene()) return D3DERR_INVALIDCALL;
    VertexBuffer* vb = State().streamSource;
    IndexBuffer* ib = State().indices;
    if (!vb || !ib) return D3DERR_INVALIDCALL;
    MakeCurrent();
    GLenum mode = 0;
    GLsizei count = 0;
    const UINT stride = State().streamStride;
    const UINT indexSize = ib->Format() == D3DFMT_INDEX32 ? 4 : 2;
    const std::int64_t lastVertex = static_cast<std::int64_t>(baseVertex) + minIndex + numVertices;
    if (!Primitive(type, primitiveCount, &mode, &count) || stride == 0 ||
        (static_cast<std::uint64_t>(startIndex) + static_cast<std::uint64_t>(count)) * indexSize >
            ib->Size() ||
        static_cast<std::int64_t>(baseVertex) + minIndex < 0 ||
        lastVertex * stride + State().streamOffset > vb->Size()) {
        log::Error(
            log::Format("IDirect3DDevice9::DrawIndexedPrimitive: indices or vertices outside their "
                        "buffers"));
        return D3DERR_INVALIDCALL;
    }
    const GLuint vertices = PrepareBuffer(vb->State(), vb->Data(), vb->Size());
    const GLuint indices = PrepareBuffer(ib->State(), ib->Data(), ib->Size(), true);
    // Most of the game's 512 ammo meshes are off screen on any frame.
    if (OutsideView(State(), viewProjection_, vb,
                    static_cast<UINT>(baseVertex + static_cast<INT>(minIndex)), numVertices))
        return D3D_OK;
    return Record("DrawIndexedPrimitive", type, primitiveCount, true, vertices,
                  State().streamOffset, stride, indices,
                  indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                  static_cast<std::uintptr_t>(startIndex) * indexSize, baseVertex);
}

std::size_t GlDevice::AppendStream(std::vector<std::uint8_t>& stream, const void* data,
                                   std::size_t bytes, std::size_t alignment) {
    std::size_t at = (stream.size() + alignment - 1) / alignment * alignment;
    stream.resize(at + bytes);
    std::memcpy(stream.data() + at, data, bytes);
    return at;
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                  UINT stride) {
    Log("DrawPrimitiveUP %u %u %u", type, primitiveCount, stride);
    if (!vertices || stride == 0 || !InScene()) return D3DERR_INVALIDCALL;
    MakeCurrent();
    GLenum mode = 0;
    GLsizei count = 0;
    if (!Primitive(type, primitiveCount, &mode, &count)) {
        log::Error("IDirect3DDevice9::DrawPrimitiveUP: bad primitive type or count");
        return D3DERR_INVALIDCALL;
    }
    const std::size_t at =
        AppendStream(stagedVertices_, vertices, static_cast<std::size_t>(count) * stride, stride);
    HRESULT hr = Record("DrawPrimitiveUP", type, primitiveCount, false, streamVertices_, 0, stride,
                        0, 0, 0, static_cast<GLint>(at / stride));
    // Direct3D leaves stream 0 unset after a draw from user memory.
    SetStreamSource(0, nullptr, 0, 0);
    return hr;
}

HRESULT GlDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                         UINT primitiveCount, const void* indices,
                                         D3DFORMAT indexFormat, const void* vertices, UINT stride) {
    Log("DrawIndexedPrimitiveUP %u %u %u %u %u %u", type, minIndex, numVertices, primitiveCount,
        indexFormat, stride);
    if (!vertices || !indices || stride == 0 || !InScene() ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    MakeCurrent();
    GLenum mode = 0;
    GLsizei count = 0;
    if (!Primitive(type, primitiveCount, &mode, &count)) {
        log::Error("IDirect3DDevice9::DrawIndexedPrimitiveUP: bad primitive type or count");
        return D3DERR_INVALIDCALL;
    }
    const std::size_t indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    const std::size_t vertexAt =
        AppendStream(stagedVertices_, vertices,
                     (static_cast<std::size_t>(minIndex) + numVertices) * stride, stride);
    const std::size_t indexAt =
        AppendStream(stagedIndices_, indices, static_cast<std::size_t>(count) * indexSize, 4);
    HRESULT hr =
        Record("DrawIndexedPrimitiveUP", type, primitiveCount, true, streamVertices_, 0, stride,
               streamIndices_, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indexAt,
               static_cast<GLint>(vertexAt / stride));
    SetStreamSource(0, nullptr, 0, 0);
    SetIndices(nullptr);
    return hr;
}

}  // namespace platform::gl
