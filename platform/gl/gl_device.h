// IDirect3DDevice9 on an OpenGL 3.3 core context: the back buffer is a framebuffer object that
// Present copies to the window. Draws inside a scene are recorded and issued at EndScene, runs
// that differ only in world matrix and material merged into one instanced draw.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/state_device.h"
#include "platform/gl/shaders.h"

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

// Sets the context attributes every context of ours is made with (3.3 core).
void SetContextAttributes();

class GlDevice final : public StateDevice {
  public:
    // Makes a context on window and the back buffer of params; null with a one-line reason on
    // stderr when the driver cannot. ownsWindow: the device destroys the window when it dies.
    static GlDevice* Create(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, SDL_Window* window,
                            const D3DPRESENT_PARAMETERS& params, bool ownsWindow);
    ~GlDevice() override;

    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty) override;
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

    // The back buffer as Present would show it: RGBA8, top row first.
    HRESULT ReadBackBuffer(std::vector<std::uint8_t>& rgba, UINT& width, UINT& height);
    const DriverInfo& Driver() const { return driver_; }
    // GL draw calls issued since creation (merged runs count once); for tests and benchmarks.
    std::uint64_t GlDrawCalls() const { return glDrawCalls_; }

    // For the resources' GL objects: make this device's context current, forget an object.
    void MakeCurrent();
    void DeleteBuffer(GLuint name);
    void DeleteTexture(GLuint name);

  protected:
    HRESULT OnReset(const D3DPRESENT_PARAMETERS& params) override;
    void OnResourceDestroyed(const void* object) override;

  private:
    // Everything but geometry, world matrix and material that a draw depends on.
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

    struct VertexLayout {
        bool valid;
        bool pretransformed;
        GLint positionSize;
        GLint normalOffset;  // -1 when absent
        GLint diffuseOffset;
        GLint specularOffset;
        GLint texOffset;
        GLint texSize;
        UINT size;
        GLint flags;  // the kFlagHas* bits of the format
    };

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

    // Unsupported things said once each.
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
        kWarnSoftware = 1u << 17,
    };

    GlDevice(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, SDL_Window* window,
             const D3DPRESENT_PARAMETERS& params, bool ownsWindow);
    bool Initialise();
    bool MakeBackBuffer(const D3DPRESENT_PARAMETERS& params);
    void WarnOnce(Warning warning, const char* message);

    // Drawing (gl_draw.cpp).
    HRESULT Record(const char* name, D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed,
                   GLuint vertexBuffer, UINT vertexOffset, UINT stride, GLuint indexBuffer,
                   GLenum indexType, std::uintptr_t indexOffset, GLint first);
    bool PrepareTexture();
    // One level of a compressed texture as the driver decodes it, RGBA8 in upload_.
    void DecodeWithDriver(GLenum compressedFormat, const Texture::Level& level);
    GLuint PrepareBuffer(ResourceState& state, const std::uint8_t* data, UINT size);
    void BuildSnapshot(Snapshot& s);
    void BuildLights(Snapshot& s);
    GLuint ProgramFor(std::uint64_t key, const PipelineKey& pipeline);
    GLuint SamplerFor(const DWORD* samplerStates);
    GLuint VaoFor(GLuint vertexBuffer, UINT offset, UINT stride, DWORD fvf, GLuint indexBuffer,
                  const VertexLayout& layout);
    void PushInstance();
    bool OutsideView(VertexBuffer* vb, UINT first, UINT count);
    void Flush();
    void ApplySnapshot(const Snapshot& s);
    void Upload(GLuint buffer, const std::vector<std::uint8_t>& bytes, std::size_t& capacity);
    std::size_t AppendStream(std::vector<std::uint8_t>& stream, const void* data, std::size_t bytes,
                             std::size_t alignment);
    VertexLayout LayoutFor(DWORD fvf);

    SDL_Window* window_;
    SDL_GLContext context_ = nullptr;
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
    bool snapshotValid_ = false;        // snapshots_.back() matches the current state
    std::vector<std::uint8_t> upload_;  // scratch for DXT decoding
    GLuint scratchTexture_ = 0;         // where the driver decodes compressed levels

    std::vector<VaoEntry> vaos_;
    std::vector<SamplerEntry> samplers_;

    // GL state as last set, so that unchanged state is not sent again.
    Snapshot applied_{};
    bool appliedValid_ = false;
    std::uint64_t appliedKey_ = ~std::uint64_t{0};
    GLuint appliedProgram_ = 0;
    GLuint boundVao_ = 0;

    std::uint32_t warned_ = 0;
    std::uint64_t glDrawCalls_ = 0;
};

// The GL device behind an interface pointer, or null.
GlDevice* AsGlDevice(IDirect3DDevice9* device);

}  // namespace platform::gl
