#include "platform/gl/gl_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/placement.h"
#include "platform/gl/backend_objects.h"
#include "platform/log/log.h"

namespace platform::gl {

namespace {

constexpr std::size_t kStreamReserve = 1u << 20;
constexpr std::size_t kInstanceReserve = 1024;
constexpr std::size_t kRecordReserve = 1024;

bool HasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
        if (e && std::strcmp(e, name) == 0) return true;
    }
    return false;
}

void ClearDepth(float z) {
#if VEERBIRD_GL_ES
    glClearDepthf(z);
#else
    glClearDepth(z);
#endif
}

}  // namespace

DriverInfo QueryDriver() {
    DriverInfo info;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    info.renderer = renderer ? renderer : "unknown";
    for (const char* word : {"llvmpipe", "softpipe", "swrast"})
        if (info.renderer.find(word) != std::string::npos) info.software = true;
    // ES: DXT is decoded by us, so that every browser samples the same texels.
    info.s3tc = !kGlEs && HasExtension("GL_EXT_texture_compression_s3tc");
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTextureSize);
    return info;
}

GlDevice::GlDevice(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, NativeWindow* window,
                   const D3DPRESENT_PARAMETERS& params, bool ownsWindow)
    : StateDevice(d3d, adapter, type, params), window_(window), ownsWindow_(ownsWindow) {}

GlDevice* GlDevice::Create(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, NativeWindow* window,
                           const D3DPRESENT_PARAMETERS& params, bool ownsWindow) {
    GlDevice* device = new GlDevice(d3d, adapter, type, window, params, ownsWindow);
    if (!device->Initialise()) {
        device->Release();
        return nullptr;
    }
    return device;
}

bool GlDevice::Initialise() {
    std::string reason;
    context_ = context::Create(window_, &reason);
    if (!context_) {
        log::Error(log::Format("IDirect3D9::CreateDevice: no OpenGL 3.3 core context: %s",
                               reason.c_str()));
        return false;
    }
    driver_ = QueryDriver();
    if (DeviceType() == D3DDEVTYPE_REF && !driver_.software)
        log::WarnOnce("REF on hardware",
                      "IDirect3D9::CreateDevice: REF asked for, but the driver is not Mesa's "
                      "software rasterizer (start with LIBGL_ALWAYS_SOFTWARE=1 to get it)");
    // The default state's program, built now so that a driver that cannot compile the pipeline
    // fails device creation rather than every draw.
    PipelineKey defaults;
    defaults.flags = kFlagLighting | kFlagLocalViewer | kFlagStageDisabled | kFlagHasNormal;
    if (!ProgramFor(defaults.Packed(), defaults)) return false;
    if (!MakeBackBuffer(PresentParameters())) return false;

    glGenBuffers(1, &instanceBuffer_);
    glGenBuffers(1, &streamVertices_);
    glGenBuffers(1, &streamIndices_);
    MarkIndexBuffer(streamIndices_);
    glGenBuffers(1, &stateBlock_);
    GLint alignment = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    if (alignment > 0) blockAlignment_ = static_cast<std::size_t>(alignment);

    FollowWindow();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const UINT interval = PresentParameters().PresentationInterval;
    context::SetSwapInterval(interval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

    snapshots_.reserve(64);
    records_.reserve(kRecordReserve);
    instances_.reserve(kInstanceReserve * kVec4sPerInstance * 4);
    stagedVertices_.reserve(kStreamReserve);
    stagedIndices_.reserve(kStreamReserve / 4);
    vaos_.reserve(64);
    programs_.reserve(32);
    stagedBlocks_.reserve(64 * (sizeof(StateBlock) + blockAlignment_));
    samplers_.reserve(16);
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
}

GlDevice::~GlDevice() {
    if (context_) {
        MakeCurrent();
        for (const VaoEntry& e : vaos_) glDeleteVertexArrays(1, &e.vao);
        for (const SamplerEntry& e : samplers_) glDeleteSamplers(1, &e.sampler);
        GLuint buffers[] = {instanceBuffer_, streamVertices_, streamIndices_, stateBlock_};
        glDeleteBuffers(4, buffers);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &colourTexture_);
        if (scratchTexture_) glDeleteTextures(1, &scratchTexture_);
        glDeleteRenderbuffers(1, &depthBuffer_);
        for (GLsync fence : frameFences_)
            if (fence) glDeleteSync(fence);
        for (const ProgramEntry& e : programs_)
            if (e.program) glDeleteProgram(e.program);
        context::Destroy(window_, context_);
    }
    if (ownsWindow_) context::DestroyWindow(window_);
}

void GlDevice::MakeCurrent() {
    if (context::Current() != context_) context::MakeCurrent(window_, context_);
}

void GlDevice::Unimplemented(Warning warning, const char* call, const char* what) {
    // The mask is the cheap test: snapshots ask on every draw. The log says it once a process.
    if (warned_ & warning) return;
    warned_ |= warning;
    log::Fixme(call, what);
}

bool GlDevice::MakeBackBuffer(const D3DPRESENT_PARAMETERS& params) {
    if (!framebuffer_) {
        glGenFramebuffers(1, &framebuffer_);
        glGenTextures(1, &colourTexture_);
        glGenRenderbuffers(1, &depthBuffer_);
    }
    backWidth_ = params.BackBufferWidth;
    backHeight_ = params.BackBufferHeight;
    hasDepth_ = params.EnableAutoDepthStencil != FALSE;
    const FormatInfo* backBuffer = FindFormat(params.BackBufferFormat);
    backBufferAlpha_ = backBuffer && backBuffer->alpha;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // BGRA, as window surfaces are: Present's copy then needs no conversion, and a driver can
    // copy the rows instead of drawing them. Without alpha in the format, alpha stays 1.
    // ES 3.0 takes no GL_BGRA texture: RGBA there.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colourTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
#if VEERBIRD_GL_ES
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(backWidth_),
                 static_cast<GLsizei>(backHeight_), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
#else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(backWidth_),
                 static_cast<GLsizei>(backHeight_), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
#endif
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture_, 0);
    if (hasDepth_) {
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8,
                              static_cast<GLsizei>(backWidth_), static_cast<GLsizei>(backHeight_));
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              hasDepth_ ? depthBuffer_ : 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log::Error(log::Format("IDirect3DDevice9: the %ux%u back buffer cannot be made", backWidth_,
                               backHeight_));
        return false;
    }
    // A fresh back buffer starts black, as the window would.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    ClearDepth(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    appliedValid_ = false;
    return true;
}

void GlDevice::ChooseTarget(int drawableWidth, int drawableHeight) {
    bool direct = !keepReadable_ && drawableWidth == static_cast<int>(backWidth_) &&
                  drawableHeight == static_cast<int>(backHeight_);
    if (direct && hasDepth_) {
        // The window's depth buffer must be the back buffer's, or depth tests would differ.
        if (windowDepthBits_ < 0) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            GLint bits = 0;
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH,
                                                  GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
            windowDepthBits_ = glGetError() == GL_NO_ERROR ? bits : 0;
        }
        direct = windowDepthBits_ == 24;
    }
    if (direct != direct_) {
        appliedValid_ = false;
        direct_ = direct;
        // Direct3D's clockwise on screen is GL's counter-clockwise once rows run top-down, as
        // they do in the back buffer's framebuffer; the window's run bottom-up. GL starts with
        // the framebuffer's (CCW), so this is sent only when the target changes.
        glFrontFace(direct_ ? GL_CW : GL_CCW);
    }
    // Present's copy binds the window's framebuffer, so the target is bound again each frame.
    glBindFramebuffer(GL_FRAMEBUFFER, Target());
}

void GlDevice::FollowWindow() {
    int width = 0, height = 0;
    context::DrawableSize(window_, &width, &height);
    ChooseTarget(width, height);
}

void GlDevice::KeepBackBufferReadable(bool keep) {
    if (keep == keepReadable_) return;
    keepReadable_ = keep;
    MakeCurrent();
    Flush();
    // The back buffer's framebuffer does not hold what the window shows, or the other way round.
    ForgetLastFrame();
    FollowWindow();
}

HRESULT GlDevice::OnReset(const D3DPRESENT_PARAMETERS& params) {
    MakeCurrent();
    DiscardRecords();
    // A fresh back buffer and a new frame, held as every frame starts.
    holding_ = true;
    frameWhole_ = true;
    issuedDraws_ = false;
    frameClears_.clear();
    ForgetLastFrame();
    if (!MakeBackBuffer(params)) return D3DERR_INVALIDCALL;
    FollowWindow();
    context::SetSwapInterval(params.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    return D3D_OK;
}

void GlDevice::OnResourceDestroyed(const void* /*object*/) {
    // Recorded draws may name the dying resource's GL objects: issue them while they exist.
    if (!records_.empty()) {
        MakeCurrent();
        Flush();
    }
    // Its GL names may come back with other contents.
    ContentsChanged();
    snapshotValid_ = false;
}

void GlDevice::DeleteBuffer(GLuint name) {
    if (!name) return;
    MakeCurrent();
    // A VAO naming the buffer would outlive it and could meet its recycled name.
    for (std::size_t i = 0; i < vaos_.size();) {
        if (vaos_[i].vertexBuffer == name || vaos_[i].indexBuffer == name) {
            if (boundVao_ == vaos_[i].vao) boundVao_ = 0;
            glDeleteVertexArrays(1, &vaos_[i].vao);
            vaos_[i] = vaos_.back();
            vaos_.pop_back();
        } else {
            ++i;
        }
    }
    glDeleteBuffers(1, &name);
}

void GlDevice::DeleteTexture(GLuint name) {
    if (!name) return;
    MakeCurrent();
    if (applied_.texture == name) appliedValid_ = false;
    glDeleteTextures(1, &name);
}

HRESULT GlDevice::BeginScene() {
    Log("BeginScene");
    return EnterScene();
}

HRESULT GlDevice::EndScene() {
    Log("EndScene");
    HRESULT hr = LeaveScene();
    if (FAILED(hr)) return hr;
    MakeCurrent();
    // A frame that so far draws what the last one drew waits for Present to decide.
    if (!holding_ || !SoFarLikeLast()) Flush();
    return D3D_OK;
}

HRESULT GlDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) {
    Log("Clear %u %s 0x%x 0x%08x %.9g %u", count, rects ? "rects" : "null", flags, color, z,
        stencil);
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !hasDepth_) return D3DERR_INVALIDCALL;
    MakeCurrent();
    const FrameClear clear{flags, color, z, stencil, State().viewport};
    if (count > 0) {
        frameWhole_ = false;
    } else if (HoldClear(clear)) {
        return D3D_OK;
    }
    Flush();
    IssueClear(count, rects, clear);
    return D3D_OK;
}

void GlDevice::IssueClear(DWORD count, const D3DRECT* rects, const FrameClear& clear) {
    GLbitfield mask = 0;
    if (clear.flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
    if (clear.flags & D3DCLEAR_ZBUFFER) mask |= GL_DEPTH_BUFFER_BIT;
    // No draw tests the stencil, so clearing it with depth changes nothing visible, and a whole
    // depth-stencil value is cleared faster than the depth bits alone.
    if (clear.flags & (D3DCLEAR_STENCIL | D3DCLEAR_ZBUFFER)) mask |= GL_STENCIL_BUFFER_BIT;
    if (!mask) return;
    const D3DCOLOR color = clear.color;
    glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(color & 0xFF) / 255.0f,
                 backBufferAlpha_ ? static_cast<float>((color >> 24) & 0xFF) / 255.0f : 1.0f);
    ClearDepth(std::clamp(clear.z, 0.0f, 1.0f));
    glClearStencil(static_cast<GLint>(clear.stencil));
    // Clear writes whatever the write masks say.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    appliedValid_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, Target());
    const D3DVIEWPORT9& vp = clear.viewport;
    const LONG vx1 = static_cast<LONG>(vp.X), vy1 = static_cast<LONG>(vp.Y);
    const LONG vx2 = vx1 + static_cast<LONG>(vp.Width), vy2 = vy1 + static_cast<LONG>(vp.Height);
    if (count == 0 && vx1 == 0 && vy1 == 0 && vx2 == static_cast<LONG>(backWidth_) &&
        vy2 == static_cast<LONG>(backHeight_)) {
        glClear(mask);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    // Rows run top-down in the back buffer, so there Direct3D's rectangles are GL's as they
    // stand; the window's rows are turned over.
    if (count == 0) {
        glScissor(vx1, GlRow(vy1, vy2 - vy1), vx2 - vx1, vy2 - vy1);
        glClear(mask);
    }
    for (DWORD i = 0; i < count; ++i) {
        const LONG x1 = std::max(rects[i].x1, vx1), y1 = std::max(rects[i].y1, vy1);
        const LONG x2 = std::min(rects[i].x2, vx2), y2 = std::min(rects[i].y2, vy2);
        if (x1 >= x2 || y1 >= y2) continue;
        glScissor(x1, GlRow(y1, y2 - y1), x2 - x1, y2 - y1);
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
}

HRESULT GlDevice::Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty) {
    Log("Present");
    if (InScene()) return D3DERR_INVALIDCALL;
    if (source || dest || window || dirty)
        Unimplemented(kWarnPresentRects, "IDirect3DDevice9::Present",
                      "rectangles, window override and dirty region are "
                      "ignored; the whole back buffer goes to the device window");
    MakeCurrent();
    // The window may have been resized or made full screen since the last frame, unannounced.
    int width = 0, height = 0;
    context::DrawableSize(window_, &width, &height);
    repeated_ = holding_ && RepeatsLast(width, height);
    if (repeated_) {
        // The window and the back buffer show this very picture already.
        DiscardRecords();
        EndFrame(width, height);
        return D3D_OK;
    }
    Flush();
    if (!direct_ && width > 0 && height > 0) {
        // The whole back buffer, aspect kept, centred; black bars fill the rest.
        const Placement p = PlaceInWindow(backWidth_, backHeight_, width, height);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (p.width != width || p.height != height) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            appliedValid_ = false;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        const bool same =
            p.width == static_cast<int>(backWidth_) && p.height == static_cast<int>(backHeight_);
        // Window rows run bottom-up: the back buffer's first row goes to the top.
        const int top = height - p.y;
        glBlitFramebuffer(0, 0, static_cast<GLint>(backWidth_), static_cast<GLint>(backHeight_),
                          p.x, top, p.x + p.width, top - p.height, GL_COLOR_BUFFER_BIT,
                          same ? GL_NEAREST : GL_LINEAR);
    }
    context::Swap(window_);
    HoldFrameLatency();
    EndFrame(width, height);
    ChooseTarget(width, height);
    return D3D_OK;
}

void GlDevice::HoldFrameLatency() {
    // A swap that does not wait for the display (an offscreen surface, no vsync) lets the
    // driver's threads fall ever further behind, each queued frame holding its buffers; as
    // Direct3D's Present does, wait once frames are queued this deep. The browser paces the
    // frames itself, and WebGL waits on no fence.
    if (kGlEs) return;
    if (frameFences_[nextFence_]) {
        glClientWaitSync(frameFences_[nextFence_], GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        glDeleteSync(frameFences_[nextFence_]);
    }
    frameFences_[nextFence_] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    nextFence_ = (nextFence_ + 1) % kFramesInFlight;
}

namespace {

// Reads rows of the bound read framebuffer into rgba, turned over when they run bottom-up.
void ReadRows(GLsizei width, GLsizei height, bool bottomUp, std::vector<std::uint8_t>& rgba) {
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (!bottomUp) return;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (std::size_t top = 0, bottom = static_cast<std::size_t>(height) - 1; top < bottom;
         ++top, --bottom)
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(top * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>(bottom * row));
}

}  // namespace

HRESULT GlDevice::ReadBackBuffer(std::vector<std::uint8_t>& rgba, UINT& width, UINT& height) {
    MakeCurrent();
    Flush();
    width = backWidth_;
    height = backHeight_;
    // Row 0 of the back buffer's framebuffer is the top of the picture; of the window's, the
    // bottom.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Target());
    ReadRows(static_cast<GLsizei>(width), static_cast<GLsizei>(height), direct_, rgba);
    glBindFramebuffer(GL_FRAMEBUFFER, Target());
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

HRESULT GlDevice::ReadWindow(std::vector<std::uint8_t>& rgba, UINT& width, UINT& height) {
    MakeCurrent();
    int w = 0, h = 0;
    context::DrawableSize(window_, &w, &h);
    width = static_cast<UINT>(std::max(w, 0));
    height = static_cast<UINT>(std::max(h, 0));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    ReadRows(w, h, true, rgba);
    glBindFramebuffer(GL_FRAMEBUFFER, Target());
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

GlDevice* AsGlDevice(IDirect3DDevice9* device) {
    return dynamic_cast<GlDevice*>(device);
}

}  // namespace platform::gl
