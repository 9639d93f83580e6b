// IDirect3DDevice9 on an OpenGL 3.3 core context: the back buffer is a framebuffer object that
// Present scales into the window, or, when the window is its size, the window's own framebuffer.
// Draws inside a scene are recorded and issued at EndScene, runs that differ only in world matrix
// and material merged into one instanced draw. A frame that would draw the same picture as the
// one before is not drawn: Present leaves that picture where it is (frame_repeat.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/state_device.h"
#include "platform/gl/culling.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/recorded_draw.h"
#include "platform/gl/shaders.h"
#include "platform/gl/texture_formats.h"
#include "platform/gl/vertex_input.h"
#include "platform/gl/window.h"

namespace platform::gl {

// What a context reports about its driver.
struct DriverInfo {
    std::string renderer;
    bool software = false;  // Mesa's llvmpipe, softpipe or swrast
    bool s3tc = false;
    GLint maxTextureSize = 0;
};

// Reads the driver description of the current context.
DriverInfo QueryDriver();
// Asks the driver once, through a throwaway context where the platform needs one; false with a
// reason on stderr when no context can be made.
bool ProbeDriver(DriverInfo* driver);

class GlDevice final : public StateDevice {
  public:
    // Makes a context on window and the back buffer of params; null with a one-line reason on
    // stderr when the driver cannot. ownsWindow: the device destroys the window when it dies.
    static GlDevice* Create(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, NativeWindow* window,
                            const D3DPRESENT_PARAMETERS& params, bool ownsWindow);
    ~GlDevice() override;

    HRESULT Present(const RECT* source, const RECT* dest, HWND window,
                    const RGNDATA* dirty) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex,
                                 UINT numVertices, UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                            UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                   UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                   const void* vertices, UINT stride) override;

    // The back buffer as Present would show it: RGBA8, top row first. After Present it holds
    // the presented frame only while the back buffer is kept readable.
    HRESULT ReadBackBuffer(std::vector<std::uint8_t>& rgba, UINT& width, UINT& height);
    // The window's framebuffer as drawn by the last Present, before any swap took it away (a
    // hidden offscreen window keeps it): RGBA8, top row first, at the drawable's size.
    HRESULT ReadWindow(std::vector<std::uint8_t>& rgba, UINT& width, UINT& height);
    // keep: the back buffer stays a framebuffer of its own, readable after Present, even when
    // the window is its size (else the device then draws straight into the window).
    void KeepBackBufferReadable(bool keep);
    // Whether this frame is drawn straight into the window's framebuffer.
    bool DrawsToWindow() const { return direct_; }
    const DriverInfo& Driver() const { return driver_; }
    NativeWindow* Window() const { return window_; }
    // GL draw calls issued since creation (merged runs count once); for tests and benchmarks.
    std::uint64_t GlDrawCalls() const { return glDrawCalls_; }

    // Frames like the last (frame_repeat.cpp). repeat: a frame that draws what the one before
    // drew is presented again without drawing it (the default); false draws every frame.
    void RepeatUnchangedFrames(bool repeat);
    // Whether the last Present showed the frame before it again instead of drawing.
    bool LastPresentRepeated() const { return repeated_; }
    // The window lost what it showed (uncovered, restored): the next frame is drawn.
    void WindowContentLost() { ForgetLastFrame(); }

    // For the resources' GL objects: make this device's context current, forget an object.
    void MakeCurrent();
    void DeleteBuffer(GLuint name);
    void DeleteTexture(GLuint name);

  protected:
    HRESULT OnReset(const D3DPRESENT_PARAMETERS& params) override;
    void OnResourceDestroyed(const void* object) override;

  private:
    struct VaoEntry {
        GLuint vertexBuffer;
        GLuint indexBuffer;
        UINT offset;
        UINT stride;
        DWORD fvf;
        DWORD texIndex;
        GLuint vao;
    };

    struct SamplerEntry {
        DWORD key[6];
        GLuint sampler;
    };

    // A whole-viewport Clear among a frame's first calls, kept to be compared and, while the
    // frame is held, issued later.
    struct FrameClear {
        DWORD flags;
        D3DCOLOR color;
        float z;
        DWORD stencil;
        D3DVIEWPORT9 viewport;
    };
    // What one frame drew: its clears, then its one run of draws with all they read.
    struct FrameLog {
        std::vector<FrameClear> clears;
        std::vector<Snapshot> snapshots;
        std::vector<DrawRecord> records;
        std::vector<float> instances;
        std::vector<std::uint8_t> vertices;
        std::vector<std::uint8_t> indices;
        int drawableWidth = 0;  // the window's when it was presented
        int drawableHeight = 0;
        bool direct = false;
    };

    // Unsupported things, each said once.
    enum Warning : std::uint32_t {
        kWarnFog = 1u << 0,
        kWarnStencil = 1u << 1,
        kWarnFlat = 1u << 2,
        kWarnStages = 1u << 3,
        kWarnBlendOp = 1u << 4,
        kWarnSeparateAlpha = 1u << 5,
        kWarnClipPlanes = 1u << 6,
        kWarnVertexBlend = 1u << 7,
        kWarnTextureOp = 1u << 8,
        kWarnTextureArg = 1u << 9,
        kWarnSpotLight = 1u << 10,
        kWarnTexTransform = 1u << 11,
        kWarnAnisotropic = 1u << 12,
        kWarnFvf = 1u << 13,
        kWarnPresentRects = 1u << 14,
        kWarnSrgb = 1u << 15,
        kWarnLodBias = 1u << 16,
    };

    GlDevice(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, NativeWindow* window,
             const D3DPRESENT_PARAMETERS& params, bool ownsWindow);
    bool Initialise();
    bool MakeBackBuffer(const D3DPRESENT_PARAMETERS& params);
    // Chooses where the next frame is drawn, from the window's drawable size.
    void ChooseTarget(int drawableWidth, int drawableHeight);
    // Waits until at most kFramesInFlight presented frames are still being drawn.
    void HoldFrameLatency();
    // ChooseTarget for the window's drawable size now.
    void FollowWindow();
    // The framebuffer draws and clears go to.
    GLuint Target() const { return direct_ ? 0 : framebuffer_; }
    // A Clear into the target as GL commands, within clear's viewport and the rectangles.
    void IssueClear(DWORD count, const D3DRECT* rects, const FrameClear& clear);
    // GL's first row of a band of rows starting at Direct3D row y.
    GLint GlRow(GLint y, GLint rows) const {
        return direct_ ? static_cast<GLint>(backHeight_) - y - rows : y;
    }
    // A state or call the program used that this device does not draw: one fixme line.
    void Unimplemented(Warning warning, const char* call, const char* what);

    // Draw calls (draw_calls.cpp): checks done, a draw is recorded here.
    HRESULT Record(const char* name, D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed,
                   GLuint vertexBuffer, UINT vertexOffset, UINT stride, GLuint indexBuffer,
                   GLenum indexType, std::uintptr_t indexOffset, GLint first);
    // Appends bytes to stream at a multiple of alignment; returns where they start.
    std::size_t AppendStream(std::vector<std::uint8_t>& stream, const void* data, std::size_t bytes,
                             std::size_t alignment);

    // Uploads (buffer_upload.cpp, texture_upload.cpp); each flushes first when contents changed.
    // The GL buffer of a vertex or index buffer, its contents current.
    GLuint PrepareBuffer(ResourceState& state, const std::uint8_t* data, UINT size,
                         bool indices = false);
    // WebGL types a buffer by its first binding, and draws take indices only from a buffer
    // typed as an index buffer: a new one is bound as such once (outside any vertex array).
    void MarkIndexBuffer(GLuint name);
    // Stage 0's texture made current in GL; false for a format the driver cannot take.
    bool PrepareTexture();
    // A level decoded to RGBA8 on the CPU, by DecodeTexels or (driverDecodes, a compressed GL
    // format) by the driver, and handed over in strips through upload_ as the format `to`.
    void UploadDecoded(D3DFORMAT format, const Texture::Level& level, GLint glLevel,
                       const GlTextureFormat& to, GLenum driverDecodes);
    // width x rows texels of compressed blocks as the driver decodes them, RGBA8 in upload_.
    void DecodeWithDriver(GLenum compressedFormat, const std::uint8_t* blocks, UINT width,
                          UINT rows, std::size_t bytes);

    // Snapshots (draw_snapshot.cpp).
    // s from the current state; SamplerFor may make a sampler.
    void BuildSnapshot(Snapshot& s);
    // The enabled lights into s's block and key, in camera space.
    void BuildLights(Snapshot& s);
    // The current world-view, normal matrix and material as the next instance.
    void PushInstance();

    // Cached GL objects (object_caches.cpp), made on first use of their key.
    // The program of pipeline (key is its Packed()); 0 when it does not build, kept so that its
    // log is printed once.
    GLuint ProgramFor(std::uint64_t key, const PipelineKey& pipeline);
    // The sampler for a stage's D3DSAMP_ states.
    GLuint SamplerFor(const DWORD* samplerStates);
    // The vertex array reading layout from vertexBuffer at offset, with indexBuffer bound.
    GLuint VaoFor(GLuint vertexBuffer, UINT offset, UINT stride, DWORD fvf, GLuint indexBuffer,
                  const VertexLayout& layout);

    // Frames like the last (frame_repeat.cpp).
    // Keeps a whole-viewport Clear with the frame; true when it is held, not to be issued now.
    bool HoldClear(const FrameClear& clear);
    // Issues the frame's held clears, if it is still held.
    void ReleaseHeldFrame();
    // After the frame's first run of draws is issued: keeps it (records and data) as the frame's.
    void KeepIssuedDraws();
    // Whether the frame, so far or whole, draws what the last presented one drew, so that it
    // may still be held (EndScene) or need not be drawn (Present, at that drawable size).
    bool SoFarLikeLast() const;
    bool RepeatsLast(int drawableWidth, int drawableHeight) const;
    // The frame's clears, draws and data against the last frame's: equal, or with prefix a
    // beginning of them; false when the last frame cannot stand for this one at all.
    bool MatchesLast(bool prefix) const;
    // At the end of Present: the frame becomes the last one, and the next one starts held.
    void EndFrame(int drawableWidth, int drawableHeight);
    // The last presented frame can no longer be shown for the next one.
    void ForgetLastFrame() { lastValid_ = false; }
    // A resource's contents or life changed: neither the last frame nor a frame whose draws are
    // issued already may stand for a later one.
    void ContentsChanged();

    // Issuing (flush.cpp).
    // Issues the held clears and every recorded draw and empties the records.
    void Flush();
    // Forgets the recorded draws and their staged data, issued or not.
    void DiscardRecords();
    // s's fixed-function state into GL, only what differs from the last applied.
    void ApplySnapshot(const Snapshot& s);
    // bytes into buffer, in a fresh store of at least capacity bytes.
    void Upload(GLuint buffer, const std::vector<std::uint8_t>& bytes, std::size_t& capacity);

    NativeWindow* window_;
    NativeContext context_ = nullptr;
    bool ownsWindow_;
    DriverInfo driver_;
    struct ProgramEntry {
        std::uint64_t key;
        GLuint program;
    };
    std::vector<ProgramEntry> programs_;
    GLuint stateBlock_ = 0;  // the uniform buffer behind every program's State block
    std::size_t stateBlockCapacity_ = 0;
    std::size_t blockAlignment_ = 256;
    std::vector<std::uint8_t> stagedBlocks_;

    GLuint framebuffer_ = 0;
    GLuint colourTexture_ = 0;
    GLuint depthBuffer_ = 0;
    UINT backWidth_ = 0;
    UINT backHeight_ = 0;
    bool hasDepth_ = false;
    bool backBufferAlpha_ = false;  // false: alpha is not written and reads as 1
    bool keepReadable_ = false;
    bool direct_ = false;       // drawing straight into the window's framebuffer
    int windowDepthBits_ = -1;  // of the window's framebuffer; -1 not asked yet

    GLuint instanceBuffer_ = 0;
    GLuint streamVertices_ = 0;
    GLuint streamIndices_ = 0;
    std::size_t instanceCapacity_ = 0;
    std::size_t streamVertexCapacity_ = 0;
    std::size_t streamIndexCapacity_ = 0;

    // Recorded, not yet issued.
    std::vector<Snapshot> snapshots_;
    std::vector<DrawRecord> records_;
    std::vector<float> instances_;
    std::vector<std::uint8_t> stagedVertices_;
    std::vector<std::uint8_t> stagedIndices_;
    bool snapshotValid_ = false;          // snapshots_.back() matches the current state
    ViewProjectionCache viewProjection_;  // for the culling
    std::vector<std::uint8_t> upload_;    // a strip of texels decoded on the CPU
    // Frames presented and not yet drawn: Present waits for the oldest beyond these.
    static constexpr int kFramesInFlight = 3;
    GLsync frameFences_[kFramesInFlight] = {};
    int nextFence_ = 0;
    GLuint scratchTexture_ = 0;  // where the driver decodes compressed levels

    std::vector<VaoEntry> vaos_;
    std::vector<SamplerEntry> samplers_;

    // GL state as last set, so that unchanged state is not sent again.
    Snapshot applied_{};
    bool appliedValid_ = false;
    std::uint64_t appliedKey_ = ~std::uint64_t{0};
    GLuint appliedProgram_ = 0;
    GLuint boundVao_ = 0;

    // Frames like the last (frame_repeat.cpp).
    bool repeatFrames_ = true;
    bool holding_ = true;       // nothing of this frame is issued yet: it may not be drawn
    bool frameWhole_ = true;    // so far: whole-viewport clears, then one run of draws
    bool issuedDraws_ = false;  // this frame's run of draws is issued (and kept in frame_)
    bool repeated_ = false;     // the last Present drew nothing
    bool lastValid_ = false;    // last_ is what the window and the back buffer show
    std::vector<FrameClear> frameClears_;
    FrameLog frame_;  // this frame's issued draws
    FrameLog last_;   // the last presented frame

    std::uint32_t warned_ = 0;
    std::uint64_t glDrawCalls_ = 0;
};

// The GL device behind an interface pointer, or null.
GlDevice* AsGlDevice(IDirect3DDevice9* device);

}  // namespace platform::gl
