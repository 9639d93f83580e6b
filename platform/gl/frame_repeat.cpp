// Frames like the last: a frame whose clears, draws, states, constants and data are those of the
// last presented frame, with no resource changed since and the same target, would draw the same
// picture, so Present leaves that picture in the window (and in the back buffer) instead.
//
// Every frame starts held: its whole-viewport clears wait, and its draws are recorded as ever.
// At EndScene a frame that is not a beginning of the last one is issued at once (play frames
// lose no time); one that is waits for Present, which compares it whole. Anything that changes
// what the same calls would draw (contents sent to GL, a resource gone, a reset, a new target,
// the window's content lost) makes the next frame draw.
#include "platform/gl/frame_repeat.h"

#include <cstring>

#include "platform/gl/gl_device.h"

namespace platform::gl {

namespace {

bool SameClear(const D3DVIEWPORT9& a, const D3DVIEWPORT9& b) {
    return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height &&
           std::memcmp(&a.MinZ, &b.MinZ, sizeof a.MinZ) == 0 &&
           std::memcmp(&a.MaxZ, &b.MaxZ, sizeof a.MaxZ) == 0;
}

template <typename Clear>
bool SameClears(const std::vector<Clear>& a, const std::vector<Clear>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].flags != b[i].flags || a[i].color != b[i].color || a[i].stencil != b[i].stencil ||
            std::memcmp(&a[i].z, &b[i].z, sizeof a[i].z) != 0 ||
            !SameClear(a[i].viewport, b[i].viewport))
            return false;
    }
    return true;
}

// Field by field: the structs have padding, and the uniform buffer offset is Flush's own.
bool SameSnapshot(const Snapshot& a, const Snapshot& b) {
    return a.depthTest == b.depthTest && a.depthWrite == b.depthWrite &&
           a.depthFunc == b.depthFunc && a.cullFace == b.cullFace &&
           a.polygonMode == b.polygonMode && a.blend == b.blend && a.srcBlend == b.srcBlend &&
           a.dstBlend == b.dstBlend &&
           std::memcmp(a.colorMask, b.colorMask, sizeof a.colorMask) == 0 &&
           std::memcmp(a.viewport, b.viewport, sizeof a.viewport) == 0 &&
           std::memcmp(a.depthRange, b.depthRange, sizeof a.depthRange) == 0 &&
           a.texture == b.texture && a.sampler == b.sampler &&
           std::memcmp(&a.key, &b.key, sizeof a.key) == 0 &&
           std::memcmp(&a.block, &b.block, sizeof a.block) == 0;
}

bool SameRecord(const DrawRecord& a, const DrawRecord& b) {
    return a.snapshot == b.snapshot && a.mode == b.mode && a.count == b.count &&
           a.first == b.first && a.indexType == b.indexType && a.indexOffset == b.indexOffset &&
           a.vao == b.vao && a.vertexFlags == b.vertexFlags && a.instanceBase == b.instanceBase &&
           a.instanceCount == b.instanceCount;
}

// Whether a is b, or with prefix a beginning of b. Plain values are compared bit for bit.
template <typename T, typename Same>
bool Matches(const std::vector<T>& a, const std::vector<T>& b, bool prefix, Same same) {
    if (prefix ? a.size() > b.size() : a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

template <typename T>
bool MatchesBytes(const std::vector<T>& a, const std::vector<T>& b, bool prefix) {
    if (prefix ? a.size() > b.size() : a.size() != b.size()) return false;
    return a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

}  // namespace

HRESULT RepeatUnchangedFrames(IDirect3DDevice9* device, bool repeat) {
    GlDevice* gl = device ? AsGlDevice(device) : nullptr;
    if (!gl) return D3DERR_INVALIDCALL;
    gl->RepeatUnchangedFrames(repeat);
    return D3D_OK;
}

bool LastPresentRepeated(IDirect3DDevice9* device) {
    GlDevice* gl = device ? AsGlDevice(device) : nullptr;
    return gl && gl->LastPresentRepeated();
}

HRESULT WindowContentLost(IDirect3DDevice9* device) {
    GlDevice* gl = device ? AsGlDevice(device) : nullptr;
    if (!gl) return D3DERR_INVALIDCALL;
    gl->WindowContentLost();
    return D3D_OK;
}

void GlDevice::RepeatUnchangedFrames(bool repeat) {
    repeatFrames_ = repeat;
    ForgetLastFrame();
}

bool GlDevice::HoldClear(const FrameClear& clear) {
    // A clear after draws is not the shape a repeat is decided on.
    if (!records_.empty() || issuedDraws_) {
        frameWhole_ = false;
        return false;
    }
    frameClears_.push_back(clear);
    return holding_;
}

void GlDevice::ReleaseHeldFrame() {
    if (!holding_ || (frameClears_.empty() && records_.empty())) return;
    holding_ = false;
    for (const FrameClear& clear : frameClears_) IssueClear(0, nullptr, clear);
}

void GlDevice::KeepIssuedDraws() {
    if (issuedDraws_ || !frameWhole_) {
        frameWhole_ = false;
        return;
    }
    issuedDraws_ = true;
    frame_.records.swap(records_);
    frame_.snapshots.swap(snapshots_);
    frame_.instances.swap(instances_);
    frame_.vertices.swap(stagedVertices_);
    frame_.indices.swap(stagedIndices_);
}

void GlDevice::ContentsChanged() {
    ForgetLastFrame();
    // Draws issued before the change showed the old contents.
    if (issuedDraws_) frameWhole_ = false;
}

bool GlDevice::MatchesLast(bool prefix) const {
    if (!repeatFrames_ || !lastValid_ || !frameWhole_ || issuedDraws_) return false;
    return SameClears(frameClears_, last_.clears) &&
           Matches(records_, last_.records, prefix, SameRecord) &&
           Matches(snapshots_, last_.snapshots, prefix, SameSnapshot) &&
           MatchesBytes(instances_, last_.instances, prefix) &&
           MatchesBytes(stagedVertices_, last_.vertices, prefix) &&
           MatchesBytes(stagedIndices_, last_.indices, prefix);
}

bool GlDevice::SoFarLikeLast() const {
    return MatchesLast(true);
}

bool GlDevice::RepeatsLast(int drawableWidth, int drawableHeight) const {
    if (drawableWidth != last_.drawableWidth || drawableHeight != last_.drawableHeight ||
        direct_ != last_.direct)
        return false;
    // The picture must not depend on what the back buffer held before: the frame starts by
    // clearing all of it (colour, and depth where there is depth).
    if (frameClears_.empty()) return false;
    const FrameClear& first = frameClears_.front();
    const DWORD needed = D3DCLEAR_TARGET | (hasDepth_ ? D3DCLEAR_ZBUFFER : 0);
    if ((first.flags & needed) != needed || first.viewport.X != 0 || first.viewport.Y != 0 ||
        first.viewport.Width != backWidth_ || first.viewport.Height != backHeight_)
        return false;
    return MatchesLast(false);
}

void GlDevice::EndFrame(int drawableWidth, int drawableHeight) {
    if (!repeated_) {
        // Drawn: it is the last frame now, if it is one that a later frame can be held to.
        lastValid_ = frameWhole_;
        if (frameWhole_) {
            if (!issuedDraws_) {
                // No draws at all: only clears.
                frame_.records.clear();
                frame_.snapshots.clear();
                frame_.instances.clear();
                frame_.vertices.clear();
                frame_.indices.clear();
            }
            frame_.clears.swap(frameClears_);
            frame_.drawableWidth = drawableWidth;
            frame_.drawableHeight = drawableHeight;
            frame_.direct = direct_;
            std::swap(frame_, last_);
        }
    }
    holding_ = true;
    frameWhole_ = true;
    issuedDraws_ = false;
    frameClears_.clear();
}

}  // namespace platform::gl
