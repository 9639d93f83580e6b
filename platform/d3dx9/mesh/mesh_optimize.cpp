// Adjacency and in-place optimisation of a Mesh.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>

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
    struct Key {
        float x, y, z;
        DWORD v;
    };
    std::vector<Key> keys(count);
    for (DWORD v = 0; v < count; ++v) {
        keys[v] = {Unsigned0(positions[v].x), Unsigned0(positions[v].y), Unsigned0(positions[v].z),
                   v};
    }
    std::vector<DWORD> reps(count);
    std::iota(reps.begin(), reps.end(), 0u);
    if (epsilon == 0.0f) {
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
            if (a.x != b.x) return a.x < b.x;
            if (a.y != b.y) return a.y < b.y;
            if (a.z != b.z) return a.z < b.z;
            return a.v < b.v;
        });
        for (DWORD i = 1; i < count; ++i) {
            const Key& p = keys[i];
            const Key& q = keys[i - 1];
            if (p.x == q.x && p.y == q.y && p.z == q.z) reps[p.v] = reps[q.v];
        }
        return reps;
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.x < b.x; });
    for (DWORD i = 0; i < count; ++i) {
        const Key& p = keys[i];
        for (DWORD j = i; j-- > 0;) {
            const Key& q = keys[j];
            if (p.x - q.x > epsilon) break;
            if (std::fabs(p.y - q.y) <= epsilon && std::fabs(p.z - q.z) <= epsilon) {
                reps[p.v] = std::min(reps[p.v], reps[q.v]);
            }
        }
    }
    return reps;
}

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
        const DWORD slots = static_cast<DWORD>(indices.size());
        std::vector<DWORD> from(slots), to(slots);
        for (DWORD slot = 0; slot < slots; ++slot) {
            const DWORD next = slot / 3 * 3 + (slot % 3 + 1) % 3;
            if (indices[slot] >= reps.size() || indices[next] >= reps.size()) {
                return D3DERR_INVALIDCALL;
            }
            from[slot] = reps[indices[slot]];
            to[slot] = reps[indices[next]];
        }
        // Half-edges bucketed by their first vertex, then sorted by their second, in slot order
        // within each run of the same edge: many faces on one edge cost a sort, not a scan each.
        std::vector<DWORD> start(reps.size() + 1, 0);
        for (DWORD slot = 0; slot < slots; ++slot) ++start[from[slot] + 1];
        for (size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
        std::vector<DWORD> bucket(slots);
        {
            std::vector<DWORD> fill(start.begin(), start.end() - 1);
            for (DWORD slot = 0; slot < slots; ++slot) bucket[fill[from[slot]]++] = slot;
        }
        for (size_t v = 0; v + 1 < start.size(); ++v) {
            std::sort(bucket.begin() + start[v], bucket.begin() + start[v + 1],
                      [&](DWORD a, DWORD b) { return to[a] != to[b] ? to[a] < to[b] : a < b; });
        }

        std::fill(adjacency, adjacency + slots, kNoFace);
        std::vector<unsigned char> matched(slots, 0);
        // Per run, where its first half-edge that may still be free sits; matches only ever
        // take half-edges, so a run is walked once in all.
        std::vector<DWORD> firstFree(slots);
        std::iota(firstFree.begin(), firstFree.end(), 0u);
        // In face order, each edge takes the first free face that runs the same edge backwards.
        for (DWORD slot = 0; slot < slots; ++slot) {
            if (matched[slot] || from[slot] == to[slot]) continue;
            const DWORD end = start[to[slot] + 1];
            const auto run =
                std::lower_bound(bucket.begin() + start[to[slot]], bucket.begin() + end, from[slot],
                                 [&](DWORD other, DWORD v) { return to[other] < v; });
            const auto runStart = static_cast<DWORD>(run - bucket.begin());
            auto inRun = [&](DWORD i) { return i < end && to[bucket[i]] == from[slot]; };
            if (!inRun(runStart)) continue;
            DWORD i = firstFree[runStart];
            while (inRun(i) && matched[bucket[i]]) ++i;
            firstFree[runStart] = i;
            // A face runs an edge at most once each way, so this passes at most its own.
            for (; inRun(i); ++i) {
                const DWORD other = bucket[i];
                if (matched[other] || other / 3 == slot / 3) continue;
                matched[other] = matched[slot] = 1;
                adjacency[slot] = other / 3;
                adjacency[other] = slot / 3;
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
            // Allocated before the new buffer, which would be lost if this threw.
            std::vector<unsigned char> old(static_cast<size_t>(numVertices_) * stride_);
            IDirect3DVertexBuffer9* target = vertexBuffer_;
            if (newVertexCount != numVertices_) {
                hr = CreateVertexBuffer(newVertexCount, &target);
            }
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
