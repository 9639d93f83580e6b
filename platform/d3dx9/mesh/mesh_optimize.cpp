// Adjacency and in-place optimisation of a Mesh.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>
#include <tuple>

#include "platform/d3dx9/mesh/mesh.h"

namespace platform {

namespace {

constexpr DWORD kNoFace = 0xFFFFFFFFu;
constexpr DWORD kKnownOptimizeFlags = D3DXMESHOPT_DEVICEINDEPENDENT | D3DXMESHOPT_COMPACT |
                                      D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE |
                                      D3DXMESHOPT_STRIPREORDER | D3DXMESHOPT_IGNOREVERTS |
                                      D3DXMESHOPT_DONOTSPLIT;

float Unsigned0(float v) {
    return v == 0.0f ? 0.0f : v;
}

// For each vertex, the lowest-numbered vertex whose position lies within epsilon on every axis
// (itself when none does), so that split vertices still join their neighbours.
std::vector<DWORD> PointReps(const std::vector<D3DVECTOR>& positions, float epsilon) {
    const DWORD count = static_cast<DWORD>(positions.size());
    std::vector<DWORD> reps(count);
    std::vector<DWORD> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::iota(reps.begin(), reps.end(), 0u);
    if (epsilon == 0.0f) {
        auto key = [&](DWORD v) {
            const D3DVECTOR& p = positions[v];
            return std::make_tuple(Unsigned0(p.x), Unsigned0(p.y), Unsigned0(p.z), v);
        };
        std::sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return key(a) < key(b); });
        for (DWORD i = 1; i < count; ++i) {
            const D3DVECTOR& p = positions[order[i]];
            const D3DVECTOR& q = positions[order[i - 1]];
            if (p.x == q.x && p.y == q.y && p.z == q.z) reps[order[i]] = reps[order[i - 1]];
        }
        return reps;
    }
    std::sort(order.begin(), order.end(),
              [&](DWORD a, DWORD b) { return positions[a].x < positions[b].x; });
    for (DWORD i = 0; i < count; ++i) {
        const D3DVECTOR& p = positions[order[i]];
        for (DWORD j = i; j-- > 0;) {
            const D3DVECTOR& q = positions[order[j]];
            if (p.x - q.x > epsilon) break;
            if (std::fabs(p.y - q.y) <= epsilon && std::fabs(p.z - q.z) <= epsilon) {
                reps[order[i]] = std::min(reps[order[i]], reps[order[j]]);
            }
        }
    }
    return reps;
}

struct HalfEdge {
    DWORD from;
    DWORD to;
    DWORD slot;  // face * 3 + edge
    bool operator<(const HalfEdge& o) const {
        return from != o.from ? from < o.from : (to != o.to ? to < o.to : slot < o.slot);
    }
};

}  // namespace

HRESULT Mesh::GenerateAdjacency(float epsilon, DWORD* adjacency) {
    if (!adjacency || !(epsilon >= 0.0f)) return D3DERR_INVALIDCALL;
    try {
        std::vector<DWORD> indices;
        std::vector<D3DVECTOR> positions;
        HRESULT hr = ReadIndices(indices);
        if (SUCCEEDED(hr)) hr = ReadPositions(positions);
        if (FAILED(hr)) return hr;
        const std::vector<DWORD> reps = PointReps(positions, epsilon);
        auto rep = [&](DWORD index) { return index < reps.size() ? reps[index] : index; };

        std::vector<HalfEdge> edges;
        edges.reserve(indices.size());
        for (DWORD slot = 0; slot < indices.size(); ++slot) {
            const DWORD face = slot / 3;
            const DWORD next = face * 3 + (slot % 3 + 1) % 3;
            edges.push_back({rep(indices[slot]), rep(indices[next]), slot});
        }
        std::vector<HalfEdge> sorted = edges;
        std::sort(sorted.begin(), sorted.end());
        std::fill(adjacency, adjacency + indices.size(), kNoFace);
        std::vector<bool> matched(indices.size(), false);
        // In face order, each edge takes the first free face that runs the same edge backwards.
        for (const HalfEdge& edge : edges) {
            if (matched[edge.slot] || edge.from == edge.to) continue;
            auto it =
                std::lower_bound(sorted.begin(), sorted.end(), HalfEdge{edge.to, edge.from, 0});
            for (; it != sorted.end() && it->from == edge.to && it->to == edge.from; ++it) {
                if (matched[it->slot] || it->slot / 3 == edge.slot / 3) continue;
                matched[it->slot] = matched[edge.slot] = true;
                adjacency[edge.slot] = it->slot / 3;
                adjacency[it->slot] = edge.slot / 3;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

HRESULT Mesh::OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                              DWORD* faceRemap, ID3DXBuffer** vertexRemap) {
    if (vertexRemap) *vertexRemap = nullptr;
    if ((flags & ~kKnownOptimizeFlags) || attributesLocked_) return D3DERR_INVALIDCALL;
    const bool sortFaces =
        (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) != 0;
    const bool reorderVertices =
        (flags & (D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) != 0 &&
        !(flags & D3DXMESHOPT_IGNOREVERTS);
    const bool compact = (flags & D3DXMESHOPT_COMPACT) != 0 && !(flags & D3DXMESHOPT_IGNOREVERTS);
    try {
        // The input may be the output array, so keep a copy.
        std::vector<DWORD> adjacency;
        if (adjacencyOut) {
            adjacency.resize(static_cast<size_t>(numFaces_) * 3);
            if (adjacencyIn) {
                std::copy(adjacencyIn, adjacencyIn + adjacency.size(), adjacency.begin());
            } else {
                HRESULT hr = GenerateAdjacency(0.0f, adjacency.data());
                if (FAILED(hr)) return hr;
            }
        }
        std::vector<DWORD> indices;
        HRESULT hr = ReadIndices(indices);
        if (FAILED(hr)) return hr;

        // Faces: a stable sort by attribute keeps the draw order inside every subset.
        std::vector<DWORD> faceOrder(numFaces_);
        std::iota(faceOrder.begin(), faceOrder.end(), 0u);
        if (sortFaces) {
            std::stable_sort(faceOrder.begin(), faceOrder.end(),
                             [&](DWORD a, DWORD b) { return attributes_[a] < attributes_[b]; });
        }

        // Vertices: numbered by first use (cache order) or kept in order; unused ones dropped
        // by compaction or moved to the end.
        std::vector<DWORD> newIndex(numVertices_, kNoFace);
        std::vector<DWORD> oldIndex;
        oldIndex.reserve(numVertices_);
        for (DWORD index : indices) {
            if (index >= numVertices_) return D3DERR_INVALIDCALL;
        }
        if (reorderVertices) {
            for (DWORD face : faceOrder) {
                for (int corner = 0; corner < 3; ++corner) {
                    const DWORD v = indices[face * 3 + corner];
                    if (newIndex[v] == kNoFace) {
                        newIndex[v] = static_cast<DWORD>(oldIndex.size());
                        oldIndex.push_back(v);
                    }
                }
            }
        } else {
            std::vector<bool> used(numVertices_, !compact);
            for (DWORD index : indices) used[index] = true;
            for (DWORD v = 0; v < numVertices_; ++v) {
                if (used[v]) {
                    newIndex[v] = static_cast<DWORD>(oldIndex.size());
                    oldIndex.push_back(v);
                }
            }
        }
        if (!compact) {
            for (DWORD v = 0; v < numVertices_; ++v) {
                if (newIndex[v] == kNoFace) {
                    newIndex[v] = static_cast<DWORD>(oldIndex.size());
                    oldIndex.push_back(v);
                }
            }
        }
        const DWORD newVertexCount = static_cast<DWORD>(oldIndex.size());
        if (newVertexCount == 0) return D3DERR_INVALIDCALL;

        // Vertex data, into a new buffer when the count shrinks.
        bool identity = newVertexCount == numVertices_;
        for (DWORD v = 0; identity && v < newVertexCount; ++v) identity = oldIndex[v] == v;
        if (!identity) {
            IDirect3DVertexBuffer9* target = vertexBuffer_;
            if (newVertexCount != numVertices_) {
                hr = CreateVertexBuffer(newVertexCount, &target);
            }
            std::vector<unsigned char> old(static_cast<size_t>(numVertices_) * stride_);
            void* data = nullptr;
            if (SUCCEEDED(hr)) hr = vertexBuffer_->Lock(0, 0, &data, D3DLOCK_READONLY);
            if (SUCCEEDED(hr)) {
                std::memcpy(old.data(), data, old.size());
                hr = vertexBuffer_->Unlock();
            }
            if (SUCCEEDED(hr)) hr = target->Lock(0, 0, &data, 0);
            if (SUCCEEDED(hr)) {
                auto* out = static_cast<unsigned char*>(data);
                for (DWORD v = 0; v < newVertexCount; ++v) {
                    std::memcpy(out + static_cast<size_t>(v) * stride_,
                                old.data() + static_cast<size_t>(oldIndex[v]) * stride_, stride_);
                }
                hr = target->Unlock();
            }
            if (FAILED(hr)) {
                if (target && target != vertexBuffer_) target->Release();
                return hr;
            }
            if (target != vertexBuffer_) {
                vertexBuffer_->Release();
                vertexBuffer_ = target;
            }
        }

        std::vector<DWORD> newIndices(indices.size());
        std::vector<DWORD> newAttributes(numFaces_);
        std::vector<DWORD> newFaceOf(numFaces_);
        for (DWORD f = 0; f < numFaces_; ++f) {
            const DWORD old = faceOrder[f];
            newFaceOf[old] = f;
            newAttributes[f] = attributes_[old];
            for (int corner = 0; corner < 3; ++corner) {
                newIndices[f * 3 + corner] = newIndex[indices[old * 3 + corner]];
            }
        }
        hr = WriteIndices(newIndices);
        if (FAILED(hr)) return hr;
        const DWORD oldVertexCount = numVertices_;
        attributes_.swap(newAttributes);
        numVertices_ = newVertexCount;
        runsStale_ = true;

        if (sortFaces || !table_.empty()) {
            table_.clear();
            for (DWORD f = 0; f < numFaces_; ++f) {
                if (table_.empty() || table_.back().AttribId != attributes_[f]) {
                    table_.push_back({attributes_[f], f, 0, kNoFace, 0});
                }
                D3DXATTRIBUTERANGE& range = table_.back();
                ++range.FaceCount;
                for (int corner = 0; corner < 3; ++corner) {
                    const DWORD v = newIndices[f * 3 + corner];
                    const DWORD end = std::max(
                        range.VertexStart == kNoFace ? 0 : range.VertexStart + range.VertexCount,
                        v + 1);
                    range.VertexStart = std::min(range.VertexStart, v);
                    range.VertexCount = end - range.VertexStart;
                }
            }
        }

        if (faceRemap) std::copy(faceOrder.begin(), faceOrder.end(), faceRemap);
        if (adjacencyOut) {
            for (DWORD f = 0; f < numFaces_; ++f) {
                for (int e = 0; e < 3; ++e) {
                    const DWORD neighbour = adjacency[faceOrder[f] * 3 + e];
                    adjacencyOut[f * 3 + e] =
                        neighbour < numFaces_ ? newFaceOf[neighbour] : kNoFace;
                }
            }
        }
        if (vertexRemap) {
            // Entry i names the old vertex now at i; the tail left by compaction is 0xFFFFFFFF.
            hr = D3DXCreateBuffer(oldVertexCount * 4, vertexRemap);
            if (FAILED(hr)) return hr;
            auto* remap = static_cast<DWORD*>((*vertexRemap)->GetBufferPointer());
            std::fill(remap, remap + oldVertexCount, kNoFace);
            std::copy(oldIndex.begin(), oldIndex.end(), remap);
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

}  // namespace platform
