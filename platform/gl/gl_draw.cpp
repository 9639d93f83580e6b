// Recording draws, building the state they need, and issuing them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gl/backend_objects.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/texture_formats.h"

namespace platform::gl {

namespace {

// ProgramFor holds its cache to this many entries, failed builds included. At the cap the front
// entry makes way for a new one, or the second entry if the front one is the program in use.
constexpr std::size_t kMaxPrograms = 64;

// State changes that need a new snapshot; world and material travel with each draw instead,
// and geometry is compared draw by draw.
constexpr std::uint32_t kSnapshotBits = kDirtyView | kDirtyProjection | kDirtyLights |
                                        kDirtyRenderStates | kDirtySamplers | kDirtyStages |
                                        kDirtyTextures | kDirtyViewport;

// D3DCMP_ALWAYS and unlisted values share the default, so an unknown depth function lets pixels
// through instead of hiding them.
GLenum CompareFunction(DWORD f) {
    switch (f) {
        case D3DCMP_NEVER:
            return GL_NEVER;
        case D3DCMP_LESS:
            return GL_LESS;
        case D3DCMP_EQUAL:
            return GL_EQUAL;
        case D3DCMP_LESSEQUAL:
            return GL_LEQUAL;
        case D3DCMP_GREATER:
            return GL_GREATER;
        case D3DCMP_NOTEQUAL:
            return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

// D3DBLEND_ONE takes the default, and so does a factor that is not listed here, such as
// D3DBLEND_SRCALPHASAT.
GLenum BlendFactor(DWORD b) {
    switch (b) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        default:
            return GL_ONE;
    }
}

// D3DTADDRESS_WRAP takes the default together with modes that are not listed, so the result can be
// handed to GL as a wrap mode for whatever value the game has set.
GLint AddressMode(DWORD a) {
    switch (a) {
        case D3DTADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER:
            return GL_CLAMP_TO_BORDER;
        default:
            return GL_REPEAT;
    }
}

// GL folds Direct3D's separate minify and mip filters into one enum. Min LINEAR with mip POINT
// gives GL_LINEAR_MIPMAP_NEAREST: linear within a level, nearest between levels. Mip NONE picks a
// filter without mipmaps, so sampling stays on the base level.
GLint MinFilter(DWORD min, DWORD mip) {
    // Anisotropic counts as linear here, which is what the warning in SamplerFor announces.
    const bool linear = min != D3DTEXF_POINT && min != D3DTEXF_NONE;
    if (mip == D3DTEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// Turns a primitive count into the vertex count GL wants: 10 list triangles need 30 vertices,
// while a strip or fan of 10 needs 12. The mode may already be written when the result is false,
// so callers must test the result before using either output.
bool Primitive(D3DPRIMITIVETYPE type, UINT primitives, GLenum* mode, GLsizei* vertices) {
    UINT n = 0;
    switch (type) {
        case D3DPT_POINTLIST:
            *mode = GL_POINTS;
            n = primitives;
            break;
        case D3DPT_LINELIST:
            *mode = GL_LINES;
            n = primitives * 2;
            break;
        case D3DPT_LINESTRIP:
            *mode = GL_LINE_STRIP;
            n = primitives + 1;
            break;
        case D3DPT_TRIANGLELIST:
            *mode = GL_TRIANGLES;
            n = primitives * 3;
            break;
        case D3DPT_TRIANGLESTRIP:
            *mode = GL_TRIANGLE_STRIP;
            n = primitives + 2;
            break;
        case D3DPT_TRIANGLEFAN:
            *mode = GL_TRIANGLE_FAN;
            n = primitives + 2;
            break;
        default:
            return false;
    }
    // Zero has to be refused by name, because the sums above would still give vertices for it: 1
    // for a line strip, 2 for a triangle strip or fan.
    if (primitives == 0 || primitives > 0x3FFFFFFFu) return false;
    *vertices = static_cast<GLsizei>(n);
    return true;
}

void Colour(const D3DCOLORVALUE& c, float out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// Row vector times matrix, as Direct3D multiplies.
void TransformPoint(const D3DMATRIX& m, const D3DVECTOR& v, float w, float out[3]) {
    // Just x, y and z are produced. With w at 1 the translation in row 3 is added, as a position
    // needs; with w at 0 it drops out, as a direction needs.
    for (int c = 0; c < 3; ++c)
        out[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + w * m.m[3][c];
}

// The result applies a first and b second, because vectors stand on the left: world times view
// takes a point from model to view space. The output must be a different matrix from both inputs,
// since it is written while they are still being read.
void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                          a.m[r][3] * b.m[3][c];
}

// The inverse transpose of m's upper 3x3, which carries normals; m itself when singular.
void NormalMatrix(const D3DMATRIX& m, float out[3][3]) {
    const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31,
                h = m._32, i = m._33;
    // Cofactors of the 3x3 part, laid out so that row 0 times row 0 of m gives the determinant.
    // For a scale of 2 along x they are diag(1, 2, 2) with determinant 2, so the result is
    // diag(0.5, 1, 1): normals shrink along the axis that was stretched.
    const float co[3][3] = {{e * i - f * h, f * g - d * i, d * h - e * g},
                            {c * h - b * i, a * i - c * g, b * g - a * h},
                            {b * f - c * e, c * d - a * f, a * e - b * d}};
    // Expansion along the first row, reusing the cofactors already at hand.
    const float det = a * co[0][0] + b * co[0][1] + c * co[0][2];
    // A flattened or non-finite matrix would fill the result with infinities or NaNs in the
    // division below, so the plain 3x3 is copied instead.
    if (det == 0.0f || !std::isfinite(det)) {
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) out[r][k] = m.m[r][k];
        return;
    }
    // (M^-1)^T is the cofactor matrix over the determinant.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) out[r][k] = co[r][k] / det;
}

}  // namespace

// Walks the vertex format in the order Direct3D fixes for it: position, normal, point size,
// diffuse, specular, texture sets. XYZ with a normal and one 2D set gives normal at 12, texture at
// 24 and a size of 32. An offset of -1 means the field is absent, and VaoFor then leaves that
// attribute off. The result also depends on stage 0's TEXCOORDINDEX, not on the format alone.
GlDevice::VertexLayout GlDevice::LayoutFor(DWORD fvf) {
    VertexLayout l{};
    l.normalOffset = l.diffuseOffset = l.specularOffset = l.texOffset = -1;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZ) {
        l.positionSize = 3;
    } else if (position == D3DFVF_XYZRHW) {
        l.positionSize = 4;
        l.pretransformed = true;
        l.flags |= kFlagPretransformed;
    } else {
        WarnOnce(kWarnFvf,
                 "IDirect3DDevice9: vertex formats other than XYZ or XYZRHW (blend weights, "
                 "XYZW, no position) are not supported; such draws are refused");
        // The layout goes back with valid still false, which makes Record refuse the draw.
        return l;
    }
    GLint offset = l.positionSize * 4;
    if (fvf & D3DFVF_NORMAL) {
        l.normalOffset = offset;
        l.flags |= kFlagHasNormal;
        offset += 12;
    }
    // Point size is not used, but its 4 bytes must be stepped over or the fields after it would be
    // read from the wrong place.
    if (fvf & D3DFVF_PSIZE) offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuseOffset = offset;
        l.flags |= kFlagHasDiffuse;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specularOffset = offset;
        l.flags |= kFlagHasSpecular;
        offset += 4;
    }
    const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // Stage 0 may choose a set other than the first. The mask keeps the set number and drops the
    // high half, where Direct3D puts its coordinate generation flags. If the format has no such
    // set, texOffset stays -1 and the texture coordinate flag stays clear.
    const DWORD wanted = State().stageStates[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
    for (DWORD s = 0; s < sets && s < 8; ++s) {
        // Direct3D codes the size of each set in two bits, in an unusual order: 0 means 2 floats,
        // 1 means 3, 2 means 4 and 3 means 1.
        static constexpr GLint kSizes[4] = {2, 3, 4, 1};
        const GLint size = kSizes[(fvf >> (16 + 2 * s)) & 3];
        if (s == wanted) {
            l.texOffset = offset;
            // At most two coordinates are read, though the offset still advances by the full size.
            // A 3-float set at offset 24 is read as 2 floats, and the next set starts at 36.
            l.texSize = std::min(size, 2);
            l.flags |= kFlagHasTexCoord;
        }
        offset += size * 4;
    }
    l.size = static_cast<UINT>(offset);
    l.valid = true;
    return l;
}

// Returns a vertex array that matches these buffers and this layout, building one on first use. A
// newly built one is left bound and noted in boundVao_, so that Flush's comparison stays true. The
// layout must come from LayoutFor with the same format and current state, because the cache
// compares the format and not the layout.
GLuint GlDevice::VaoFor(GLuint vertexBuffer, UINT offset, UINT stride, DWORD fvf,
                        GLuint indexBuffer, const VertexLayout& layout) {
    // Part of the key because the same vertex format reads its texture coordinates from another
    // offset when stage 0 picks another set.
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
    // glVertexAttribPointer captures the buffer bound here, so this bind must come before the
    // pointers below.
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // The stream offset is folded into the attribute pointers, so it belongs to the vertex array.
    // The start vertex does not: it goes to the draw call as first, and draws from different
    // places in one buffer can share an entry. With stream offset 64 and a normal at 12, the
    // pointer is 76.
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
    // D3DCOLOR is BGRA in memory.
    if (layout.diffuseOffset >= 0) {
        glEnableVertexAttribArray(kAttribDiffuse);
        glVertexAttribPointer(kAttribDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s,
                              at(layout.diffuseOffset));
    }
    if (layout.specularOffset >= 0) {
        glEnableVertexAttribArray(kAttribSpecular);
        glVertexAttribPointer(kAttribSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s,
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
    // The element buffer binding is stored in the bound vertex array, so this must happen while
    // the new one is bound. Unindexed draws pass 0.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    vaos_.push_back(e);
    return e.vao;
}

// Samplers are shared by value: the six states that reach GL form the key, and equal keys get the
// same object. The warnings below sit after the lookup, so they are considered just when a new key
// is met.
GLuint GlDevice::SamplerFor(const DWORD* ss) {
    const DWORD key[6] = {ss[D3DSAMP_MINFILTER], ss[D3DSAMP_MAGFILTER], ss[D3DSAMP_MIPFILTER],
                          ss[D3DSAMP_ADDRESSU],  ss[D3DSAMP_ADDRESSV],  ss[D3DSAMP_BORDERCOLOR]};
    for (const SamplerEntry& e : samplers_)
        if (std::memcmp(e.key, key, sizeof key) == 0) return e.sampler;
    if (key[0] == D3DTEXF_ANISOTROPIC || key[1] == D3DTEXF_ANISOTROPIC)
        WarnOnce(kWarnAnisotropic, "IDirect3DDevice9: anisotropic filtering is done as linear");
    if (ss[D3DSAMP_MIPMAPLODBIAS] != 0 || ss[D3DSAMP_MAXMIPLEVEL] != 0)
        WarnOnce(kWarnLodBias, "IDirect3DDevice9: MIPMAPLODBIAS and MAXMIPLEVEL are ignored");
    SamplerEntry e{};
    std::memcpy(e.key, key, sizeof key);
    glGenSamplers(1, &e.sampler);
    glSamplerParameteri(e.sampler, GL_TEXTURE_MIN_FILTER, MinFilter(key[0], key[2]));
    glSamplerParameteri(e.sampler, GL_TEXTURE_MAG_FILTER,
                        key[1] == D3DTEXF_POINT || key[1] == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
    glSamplerParameteri(e.sampler, GL_TEXTURE_WRAP_S, AddressMode(key[3]));
    glSamplerParameteri(e.sampler, GL_TEXTURE_WRAP_T, AddressMode(key[4]));
    // D3DCOLOR holds alpha in the top byte, then red, green and blue, while GL wants red first.
    // 0x80FF0000 becomes 1, 0, 0 and about 0.5 alpha.
    const D3DCOLOR b = key[5];
    const float border[4] = {
        static_cast<float>((b >> 16) & 0xFF) / 255.0f, static_cast<float>((b >> 8) & 0xFF) / 255.0f,
        static_cast<float>(b & 0xFF) / 255.0f, static_cast<float>((b >> 24) & 0xFF) / 255.0f};
    glSamplerParameterfv(e.sampler, GL_TEXTURE_BORDER_COLOR, border);
    samplers_.push_back(e);
    return e.sampler;
}

// Packs the enabled lights into the front of the block's arrays, moved to view space to match the
// world-view matrix in the instance data. It counts up from the key's lightCount and leaves unused
// entries alone, so the snapshot must arrive zeroed, as BuildSnapshot hands it over.
void GlDevice::BuildLights(Snapshot& s) {
    StateBlock& b = s.block;
    const DWORD ambient = State().renderStates[D3DRS_AMBIENT];
    b.globalAmbient[0] = static_cast<float>((ambient >> 16) & 0xFF) / 255.0f;
    b.globalAmbient[1] = static_cast<float>((ambient >> 8) & 0xFF) / 255.0f;
    b.globalAmbient[2] = static_cast<float>(ambient & 0xFF) / 255.0f;
    b.globalAmbient[3] = static_cast<float>((ambient >> 24) & 0xFF) / 255.0f;
    const D3DMATRIX& view = State().view;
    for (const LightSlot& slot : Lights()) {
        // Enabled lights past the limit are dropped, so the lowest slots win.
        if (!slot.enabled || s.key.lightCount >= kMaxLights) continue;
        const D3DLIGHT9& l = slot.light;
        // The packed index differs from the slot: with slots 0 and 2 enabled, slot 2 lands at
        // index 1. The pointLights bits below use the packed index too.
        const int i = s.key.lightCount++;
        Colour(l.Diffuse, b.lightDiffuse[i]);
        Colour(l.Specular, b.lightSpecular[i]);
        Colour(l.Ambient, b.lightAmbient[i]);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            float d[3];
            TransformPoint(view, l.Direction, 0.0f, d);
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // Stored as a unit vector towards the light, hence the minus sign: with an identity
            // view, light shining along (0, -1, 0) is stored as (0, 1, 0). A zero direction stays
            // zero instead of dividing by zero.
            for (int k = 0; k < 3; ++k) b.lightDirection[i][k] = length > 0 ? -d[k] / length : 0;
        } else {
            if (l.Type == D3DLIGHT_SPOT)
                WarnOnce(kWarnSpotLight, "IDirect3DDevice9: spot lights are lit as point lights");
            TransformPoint(view, l.Position, 1.0f, b.lightPosition[i]);
            b.lightPosition[i][3] = l.Range;
            // The fourth component marks a light with a position; for directional lights it keeps
            // the 0 from the cleared block.
            b.lightDirection[i][3] = 1.0f;
            b.lightAttenuation[i][0] = l.Attenuation0;
            b.lightAttenuation[i][1] = l.Attenuation1;
            b.lightAttenuation[i][2] = l.Attenuation2;
            s.key.pointLights |= 1 << i;
        }
    }
}

// Translates the current device state into GL terms once, so that draws recorded under unchanged
// state can share the result. It changes no pipeline state itself: ApplySnapshot does that during
// Flush. PrepareTexture must have run first, because the texture name is read from the backend
// object it creates.
void GlDevice::BuildSnapshot(Snapshot& s) {
    // Fields that are set conditionally below rely on this reset, and Flush compares whole blocks
    // byte by byte, so leftovers from other lights would make equal blocks look different.
    s = Snapshot{};
    const DeviceState& st = State();
    const DWORD* rs = st.renderStates;
    s.depthTest = hasDepth_ && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    s.depthWrite = rs[D3DRS_ZWRITEENABLE] != FALSE;
    s.depthFunc = CompareFunction(rs[D3DRS_ZFUNC]);
    // Zero means no culling, which ApplySnapshot tests for. The vertical flip that OutsideView
    // also applies reverses the winding on the way to GL, so the faces Direct3D calls
    // counter-clockwise are back faces under GL's default front face.
    s.cullFace = rs[D3DRS_CULLMODE] == D3DCULL_CCW  ? GL_BACK
                 : rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT
                                                    : 0;
    s.polygonMode = rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                    : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                            : GL_FILL;
    s.blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
    s.srcBlend = BlendFactor(rs[D3DRS_SRCBLEND]);
    s.dstBlend = BlendFactor(rs[D3DRS_DESTBLEND]);
    const DWORD write = rs[D3DRS_COLORWRITEENABLE];
    // The write mask has red in bit 0, then green, blue and alpha. A value of 7 writes colour and
    // leaves alpha alone.
    for (int k = 0; k < 4; ++k) s.colorMask[k] = (write >> k) & 1 ? GL_TRUE : GL_FALSE;
    // A back buffer without alpha must keep its stored alpha untouched, whatever the game's write
    // mask says.
    if (!backBufferAlpha_) s.colorMask[3] = GL_FALSE;
    const D3DVIEWPORT9& vp = st.viewport;
    s.viewport[0] = static_cast<GLint>(vp.X);
    s.viewport[1] = static_cast<GLint>(vp.Y);
    s.viewport[2] = static_cast<GLint>(vp.Width);
    s.viewport[3] = static_cast<GLint>(vp.Height);
    s.depthRange[0] = vp.MinZ;
    s.depthRange[1] = vp.MaxZ;
    StateBlock& b = s.block;
    b.viewport[0] = static_cast<float>(vp.X);
    b.viewport[1] = static_cast<float>(vp.Y);
    // An empty viewport counts as one pixel here so that the divisions below stay finite. The
    // integer viewport given to GL keeps the real size.
    b.viewport[2] = static_cast<float>(std::max<DWORD>(vp.Width, 1));
    b.viewport[3] = static_cast<float>(std::max<DWORD>(vp.Height, 1));
    // Half a pixel in clip space, which is 2 units wide: at width 800 a pixel is 0.0025 and this
    // is 0.00125. Direct3D 9 puts pixel centres on whole coordinates and GL puts them on halves.
    // OutsideView adds the same shift, so the two must change together.
    b.pixelOffset[0] = 1.0f / b.viewport[2];
    b.pixelOffset[1] = 1.0f / b.viewport[3];
    std::memcpy(b.projection, &st.projection, sizeof b.projection);

    const DWORD* ts = st.stageStates[0];
    Texture* texture = st.textures[0];
    if (texture) {
        auto* object = static_cast<GlTextureObject*>(texture->State().Backend());
        // A name of 0 also keeps kFlagHasTexture clear below, so the program is chosen as if no
        // texture were set.
        s.texture = object ? object->name : 0;
        s.sampler = SamplerFor(st.samplerStates[0]);
    }
    PipelineKey& k = s.key;
    if (rs[D3DRS_LIGHTING]) k.flags |= kFlagLighting;
    if (rs[D3DRS_NORMALIZENORMALS]) k.flags |= kFlagNormalize;
    if (rs[D3DRS_LOCALVIEWER]) k.flags |= kFlagLocalViewer;
    if (rs[D3DRS_SPECULARENABLE]) k.flags |= kFlagSpecularEnable;
    if (s.texture) k.flags |= kFlagHasTexture;
    if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) k.flags |= kFlagStageDisabled;
    k.colourOp = static_cast<GLint>(ts[D3DTSS_COLOROP]);
    // The low four bits select the argument; the bits above them are Direct3D modifiers such as
    // complement and are not passed on.
    k.colourArgs[0] = static_cast<GLint>(ts[D3DTSS_COLORARG1] & 0xF);
    k.colourArgs[1] = static_cast<GLint>(ts[D3DTSS_COLORARG2] & 0xF);
    k.alphaOp = static_cast<GLint>(ts[D3DTSS_ALPHAOP]);
    k.alphaArgs[0] = static_cast<GLint>(ts[D3DTSS_ALPHAARG1] & 0xF);
    k.alphaArgs[1] = static_cast<GLint>(ts[D3DTSS_ALPHAARG2] & 0xF);
    // With the alpha test off the function becomes 8, the value of D3DCMP_ALWAYS, so a disabled
    // test and one that lets everything through give the same key and share a program.
    k.alphaFunction = rs[D3DRS_ALPHATESTENABLE] ? static_cast<GLint>(rs[D3DRS_ALPHAFUNC]) : 8;
    b.alphaReference[0] = static_cast<GLint>(rs[D3DRS_ALPHAREF] & 0xFF);
    const bool colourVertex = rs[D3DRS_COLORVERTEX] != FALSE;
    const D3DRENDERSTATETYPE sources[4] = {D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
                                           D3DRS_SPECULARMATERIALSOURCE,
                                           D3DRS_EMISSIVEMATERIALSOURCE};
    // With COLORVERTEX off, the four sources fall back to 0, which is D3DMCS_MATERIAL, whatever
    // the individual source states say.
    for (int i = 0; i < 4; ++i)
        k.materialSource[i] = colourVertex ? static_cast<GLint>(rs[sources[i]]) : 0;
    BuildLights(s);

    // What the pipeline does not carry is said once, by name.
    if (rs[D3DRS_FOGENABLE])
        WarnOnce(kWarnFog, "IDirect3DDevice9: D3DRS_FOGENABLE is not supported; no fog is drawn");
    if (rs[D3DRS_STENCILENABLE])
        WarnOnce(kWarnStencil, "IDirect3DDevice9: D3DRS_STENCILENABLE is not supported");
    if (rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT)
        WarnOnce(kWarnFlat, "IDirect3DDevice9: D3DSHADE_FLAT is drawn Gouraud-shaded");
    if (rs[D3DRS_BLENDOP] != D3DBLENDOP_ADD)
        WarnOnce(kWarnBlendOp, "IDirect3DDevice9: D3DRS_BLENDOP other than ADD is not supported");
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE])
        WarnOnce(kWarnSeparateAlpha,
                 "IDirect3DDevice9: D3DRS_SEPARATEALPHABLENDENABLE is not supported");
    if (rs[D3DRS_CLIPPLANEENABLE])
        WarnOnce(kWarnClipPlanes, "IDirect3DDevice9: user clip planes are not supported");
    if (rs[D3DRS_VERTEXBLEND])
        WarnOnce(kWarnVertexBlend, "IDirect3DDevice9: D3DRS_VERTEXBLEND is not supported");
    if (rs[D3DRS_SRGBWRITEENABLE])
        WarnOnce(kWarnSrgb, "IDirect3DDevice9: D3DRS_SRGBWRITEENABLE is not supported");
    if (st.stageStates[1][D3DTSS_COLOROP] != D3DTOP_DISABLE)
        WarnOnce(kWarnStages, "IDirect3DDevice9: texture stages above 0 are not supported");
    // The range test works because Direct3D numbers DISABLE, SELECTARG1, SELECTARG2 and MODULATE
    // consecutively from 1 to 4.
    for (DWORD op : {ts[D3DTSS_COLOROP], ts[D3DTSS_ALPHAOP]})
        if (op < D3DTOP_DISABLE || op > D3DTOP_MODULATE)
            WarnOnce(kWarnTextureOp,
                     "IDirect3DDevice9: texture operations other than DISABLE, SELECTARG1, "
                     "SELECTARG2 and MODULATE are drawn as DISABLE");
    for (DWORD arg :
         {ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]})
        if (arg != D3DTA_TEXTURE && arg != D3DTA_DIFFUSE && arg != D3DTA_CURRENT)
            WarnOnce(kWarnTextureArg,
                     "IDirect3DDevice9: texture arguments other than TEXTURE, DIFFUSE and "
                     "CURRENT are read as DIFFUSE");
    if (ts[D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE)
        WarnOnce(kWarnTexTransform, "IDirect3DDevice9: texture transforms are not supported");
}

// Appends what may differ between draws of one run: floats 0 to 15 hold world times view, 16 to 27
// the normal matrix as three padded rows, and 28 to 43 the diffuse, ambient, specular and emissive
// colours. Keeping these out of the snapshot is what lets Record merge draws of one mesh with
// different transforms. The order must match the attributes the shader reads.
void GlDevice::PushInstance() {
    const DeviceState& st = State();
    D3DMATRIX worldView;
    Multiply(st.world, st.view, worldView);
    float normal[3][3];
    NormalMatrix(worldView, normal);
    const std::size_t at = instances_.size();
    instances_.resize(at + kVec4sPerInstance * 4);
    // Taken after the resize, which may move the array.
    float* out = instances_.data() + at;
    std::memcpy(out, &worldView, 16 * sizeof(float));
    for (int r = 0; r < 3; ++r) {
        out[16 + r * 4 + 0] = normal[r][0];
        out[16 + r * 4 + 1] = normal[r][1];
        out[16 + r * 4 + 2] = normal[r][2];
        out[16 + r * 4 + 3] = 0.0f;
    }
    // The specular power uses the padding of the first normal row, so it has to be written after
    // the loop, which clears that place.
    out[19] = st.material.Power;
    Colour(st.material.Diffuse, out + 28);
    Colour(st.material.Ambient, out + 32);
    Colour(st.material.Specular, out + 36);
    Colour(st.material.Emissive, out + 40);
}

// True when every vertex of the range lies beyond one clip plane, as the shader places them:
// such a draw covers no pixel and need not be issued.
bool GlDevice::OutsideView(VertexBuffer* vb, UINT first, UINT count) {
    const DeviceState& st = State();
    // Pretransformed vertices do not go through these matrices, so they are not tested and count
    // as visible.
    if ((st.fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || count == 0) return false;
    auto* object = static_cast<GlBufferObject*>(vb->State().Backend());
    // Bounds live in the backend object, so without one the draw is simply kept. PrepareBuffer
    // creates it, which is why the callers run that first.
    if (!object) return false;
    const UINT offset = st.streamOffset, stride = st.streamStride;
    // One box is remembered per buffer, for the last range tested. Drawing the same range again
    // costs eight corners instead of a pass over the vertices; a change in contents, offset,
    // stride or range forces a new pass. The box is in model space, so moving the object does not
    // invalidate it.
    if (object->boundsVersion != vb->State().Version() || object->boundsOffset != offset ||
        object->boundsStride != stride || object->boundsFirst != first ||
        object->boundsCount != count) {
        for (int k = 0; k < 3; ++k) {
            object->boundsMin[k] = INFINITY;
            object->boundsMax[k] = -INFINITY;
        }
        for (UINT i = 0; i < count; ++i) {
            float p[3];
            // Copied out byte by byte because the offset and stride need not leave the floats
            // aligned.
            std::memcpy(p, vb->Data() + offset + static_cast<std::size_t>(first + i) * stride,
                        sizeof p);
            for (int k = 0; k < 3; ++k) {
                object->boundsMin[k] = std::min(object->boundsMin[k], p[k]);
                object->boundsMax[k] = std::max(object->boundsMax[k], p[k]);
            }
        }
        object->boundsVersion = vb->State().Version();
        object->boundsOffset = offset;
        object->boundsStride = stride;
        object->boundsFirst = first;
        object->boundsCount = count;
    }
    D3DMATRIX worldView, all;
    Multiply(st.world, st.view, worldView);
    Multiply(worldView, st.projection, all);
    const float px = 1.0f / static_cast<float>(std::max<DWORD>(st.viewport.Width, 1));
    const float py = 1.0f / static_cast<float>(std::max<DWORD>(st.viewport.Height, 1));
    // Bit k set while every corner is beyond plane k; a margin keeps borderline draws.
    unsigned outside = 0x3F;
    // The box is convex, so if its eight corners lie beyond the same plane, everything inside does
    // too. Corners beyond different planes prove nothing, hence the running AND; the loop stops
    // once no plane is left. Bits 0, 1 and 2 of the corner number choose max or min for x, y and
    // z.
    for (int corner = 0; corner < 8 && outside; ++corner) {
        const D3DVECTOR v = {corner & 1 ? object->boundsMax[0] : object->boundsMin[0],
                             corner & 2 ? object->boundsMax[1] : object->boundsMin[1],
                             corner & 4 ? object->boundsMax[2] : object->boundsMin[2]};
        float c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = v.x * all.m[0][k] + v.y * all.m[1][k] + v.z * all.m[2][k] + all.m[3][k];
        const float w = c[3], margin = 1e-3f * std::fabs(w) + 1e-6f;
        // Clip coordinates as GL gets them: x and y shifted by half a pixel, y flipped, and depth
        // stretched from Direct3D's 0..w to -w..w. A depth of 0 becomes -w and a depth of w stays
        // w.
        const float x = c[0] + w * px, y = -c[1] + w * py, z = 2 * c[2] - w;
        unsigned beyond = 0;
        if (x > w + margin) beyond |= 1;
        if (x < -w - margin) beyond |= 2;
        if (y > w + margin) beyond |= 4;
        if (y < -w - margin) beyond |= 8;
        if (z > w + margin) beyond |= 16;
        if (z < -w - margin) beyond |= 32;
        outside &= beyond;
    }
    return outside != 0 && std::isfinite(all._44);
}

// Brings the GL copy of a vertex or index buffer up to date and returns its name, creating it on
// first use. The resource's state owns the backend object. The whole buffer is sent again whenever
// its version has changed. Because this may flush, it must run before the draw that needs the
// buffer is recorded.
GLuint GlDevice::PrepareBuffer(ResourceState& state, const std::uint8_t* data, UINT size) {
    auto* object = static_cast<GlBufferObject*>(state.Backend());
    if (!object) {
        auto owned = std::make_unique<GlBufferObject>(this);
        object = owned.get();
        glGenBuffers(1, &object->name);
        state.SetBackend(std::move(owned));
    }
    if (object->version != state.Version()) {
        // Recorded draws saw the old contents.
        Flush();
        // The copy target is used because binding an index buffer to GL_ELEMENT_ARRAY_BUFFER would
        // change whichever vertex array is bound at the time.
        glBindBuffer(GL_COPY_WRITE_BUFFER, object->name);
        glBufferData(GL_COPY_WRITE_BUFFER, size, data,
                     state.Usage() & D3DUSAGE_DYNAMIC ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        object->version = state.Version();
    }
    return object->name;
}

// Lets GL unpack one compressed level by loading it into a scratch texture and reading it back as
// RGBA bytes into upload_, 16384 of them for a 64 by 64 level. The caller must use upload_ before
// the next level overwrites it.
void GlDevice::DecodeWithDriver(GLenum compressedFormat, const Texture::Level& level) {
    // The caller is in the middle of filling its own texture on this unit, so that binding is
    // remembered here and put back at the end.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (!scratchTexture_) glGenTextures(1, &scratchTexture_);
    glBindTexture(GL_TEXTURE_2D, scratchTexture_);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, compressedFormat, static_cast<GLsizei>(level.width),
                           static_cast<GLsizei>(level.height), 0,
                           static_cast<GLsizei>(level.bits.size()), level.bits.data());
    upload_.resize(static_cast<std::size_t>(level.width) * level.height * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, upload_.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

// Uploads stage 0's texture if its version has changed. No texture, or one that is current,
// succeeds at once; false means the format cannot be shown and Record refuses the draw. Record
// calls this before building a snapshot, since a flush in here discards the snapshots.
bool GlDevice::PrepareTexture() {
    Texture* texture = State().textures[0];
    if (!texture) return true;
    ResourceState& state = texture->State();
    auto* object = static_cast<GlTextureObject*>(state.Backend());
    if (object && object->version == state.Version()) return true;
    const GlTextureFormat format = TextureFormatFor(texture->Format(), driver_.s3tc);
    if (!format.supported) return false;
    // Recorded draws must sample the old texels, so they go out before the upload. It also has to
    // precede the bind below, because issuing them binds their own textures on unit 0.
    Flush();
    const bool created = !object;
    if (created) {
        auto owned = std::make_unique<GlTextureObject>(this);
        object = owned.get();
        glGenTextures(1, &object->name);
        state.SetBackend(std::move(owned));
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, object->name);
    // The bind above went round ApplySnapshot, so its record of what GL has bound no longer holds
    // and the next snapshot is applied in full.
    appliedValid_ = false;
    const auto& levels = texture->Levels();
    if (created) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // GL would otherwise expect a chain down to 1 by 1 and treat a texture with fewer levels
        // as incomplete when a mipmap filter is used.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
    }
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Texture::Level& l = levels[i];
        const GLint level = static_cast<GLint>(i);
        const GLsizei w = static_cast<GLsizei>(l.width), h = static_cast<GLsizei>(l.height);
        if (format.compressed && driver_.software) {
            // A software rasterizer samples plain texels several times faster than blocks; the
            // driver's own decoding gives the texels its sampler would have seen.
            DecodeWithDriver(static_cast<GLenum>(format.internalFormat), l);
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         upload_.data());
        } else if (format.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, level, static_cast<GLenum>(format.internalFormat),
                                   w, h, 0, static_cast<GLsizei>(l.bits.size()), l.bits.data());
        } else if (format.decodeDxt) {
            upload_.resize(static_cast<std::size_t>(l.width) * l.height * 4);
            DecodeDxt(texture->Format(), l.bits.data(), l.width, l.height, upload_.data());
            glTexImage2D(GL_TEXTURE_2D, level, format.internalFormat, w, h, 0, format.format,
                         format.type, upload_.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, level, format.internalFormat, w, h, 0, format.format,
                         format.type, l.bits.data());
        }
    }
    object->version = state.Version();
    return true;
}

// Turns a draw into a DrawRecord for Flush, or adds it to the previous one as a further instance.
// The steps that can refuse a draw come before the dirty bits are taken, so a refused draw leaves
// those changes for the next one to see. PrepareTexture comes before the snapshot and instance
// numbers are worked out, because a flush starts both lists again from empty.
HRESULT GlDevice::Record(const char* name, D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed,
                         GLuint vertexBuffer, UINT vertexOffset, UINT stride, GLuint indexBuffer,
                         GLenum indexType, std::uintptr_t indexOffset, GLint first) {
    GLenum mode = 0;
    GLsizei count = 0;
    if (!Primitive(type, primitiveCount, &mode, &count)) {
        std::fprintf(stderr, "IDirect3DDevice9::%s: bad primitive type %u or count %u\n", name,
                     type, primitiveCount);
        return D3DERR_INVALIDCALL;
    }
    const VertexLayout layout = LayoutFor(State().fvf);
    if (!layout.valid) return D3DERR_INVALIDCALL;
    if (!PrepareTexture()) return D3DERR_INVALIDCALL;
    // A zero index type is how Flush tells an unindexed draw from an indexed one.
    if (!indexed) indexType = 0;

    const std::uint32_t dirty = TakeDirty();
    // A new snapshot is built for changes that matter to it, and also after a flush, when the old
    // ones are gone though no state has changed. Otherwise the draw shares the newest snapshot.
    if ((dirty & kSnapshotBits) || !snapshotValid_ || snapshots_.empty()) {
        snapshots_.emplace_back();
        BuildSnapshot(snapshots_.back());
        snapshotValid_ = true;
    }
    const std::uint32_t snapshot = static_cast<std::uint32_t>(snapshots_.size() - 1);
    const GLuint vao = VaoFor(vertexBuffer, vertexOffset, stride, State().fvf, indexBuffer, layout);
    const std::uint32_t instance =
        static_cast<std::uint32_t>(instances_.size() / (kVec4sPerInstance * 4));
    PushInstance();

    if (!records_.empty()) {
        // Looking just at the last record keeps the order of draws, which blending depends on.
        // Draws of one mesh under one snapshot join: a record with base 5 and count 1 takes in
        // instance 6 and becomes count 2, and Flush issues both in one call.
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
    // The calls below reach GL, which needs this device's context current on the thread.
    MakeCurrent();
    // Worked out here for the vertex count that the bounds check and OutsideView need; Record
    // derives both values again for itself.
    GLenum mode = 0;
    GLsizei count = 0;
    const UINT stride = State().streamStride;
    if (!Primitive(type, primitiveCount, &mode, &count)) {
        std::fprintf(stderr, "IDirect3DDevice9::DrawPrimitive: bad primitive type %u or count %u\n",
                     type, primitiveCount);
        return D3DERR_INVALIDCALL;
    }
    // Widened to 64 bits so that a large start vertex cannot wrap round and pass. Start 4 with 6
    // vertices of 32 bytes needs 320 bytes beyond the stream offset.
    if (stride == 0 ||
        (static_cast<std::uint64_t>(startVertex) + static_cast<std::uint64_t>(count)) * stride +
                State().streamOffset >
            vb->Size()) {
        std::fprintf(stderr, "IDirect3DDevice9::DrawPrimitive: vertices outside the buffer\n");
        return D3DERR_INVALIDCALL;
    }
    const GLuint name = PrepareBuffer(vb->State(), vb->Data(), vb->Size());
    // A draw that cannot be seen still reports success. It leaves the dirty bits untouched, so
    // state set before it reaches the next draw that is recorded.
    if (OutsideView(vb, startVertex, static_cast<UINT>(count))) return D3D_OK;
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
    // One past the last vertex, in signed 64 bits because the base may be negative: base -4,
    // minimum index 4 and 8 vertices cover 0 to 7 and give 8. A negative start is refused
    // separately below.
    const std::int64_t lastVertex = static_cast<std::int64_t>(baseVertex) + minIndex + numVertices;
    if (!Primitive(type, primitiveCount, &mode, &count) || stride == 0 ||
        (static_cast<std::uint64_t>(startIndex) + static_cast<std::uint64_t>(count)) * indexSize >
            ib->Size() ||
        static_cast<std::int64_t>(baseVertex) + minIndex < 0 ||
        lastVertex * stride + State().streamOffset > vb->Size()) {
        std::fprintf(stderr,
                     "IDirect3DDevice9::DrawIndexedPrimitive: indices or vertices outside their "
                     "buffers\n");
        return D3DERR_INVALIDCALL;
    }
    // Both buffers are brought up to date before recording, since either upload may flush what was
    // recorded earlier.
    const GLuint vertices = PrepareBuffer(vb->State(), vb->Data(), vb->Size());
    const GLuint indices = PrepareBuffer(ib->State(), ib->Data(), ib->Size());
    // Most of the game's 512 ammo meshes are off screen on any frame.
    if (OutsideView(vb, static_cast<UINT>(baseVertex + static_cast<INT>(minIndex)), numVertices))
        return D3D_OK;
    // GL wants the index start in bytes, so start index 6 with 16-bit indices becomes 12. The base
    // vertex travels in the record's first field.
    return Record("DrawIndexedPrimitive", type, primitiveCount, true, vertices,
                  State().streamOffset, stride, indices,
                  indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                  static_cast<std::uintptr_t>(startIndex) * indexSize, baseVertex);
}

// Appends a copy of the data at the next multiple of the alignment and returns its byte offset,
// which stays meaningful when the vector moves. The alignment must not be zero.
std::size_t GlDevice::AppendStream(std::vector<std::uint8_t>& stream, const void* data,
                                   std::size_t bytes, std::size_t alignment) {
    // Division instead of a bit mask, because strides are often not powers of two: with 100 bytes
    // in the stream and a stride of 24, the data starts at 120.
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
        std::fprintf(stderr, "IDirect3DDevice9::DrawPrimitiveUP: bad primitive type or count\n");
        return D3DERR_INVALIDCALL;
    }
    // Aligning to the stride makes the offset a whole number of vertices, so it can be passed as
    // the first vertex: 120 at stride 24 is vertex 5. The vertex array keeps offset 0, and draws
    // with the same stride and format can share it.
    const std::size_t at =
        AppendStream(stagedVertices_, vertices, static_cast<std::size_t>(count) * stride, stride);
    // The result is held back so that the stream is unset below even when recording was refused.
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
        std::fprintf(stderr,
                     "IDirect3DDevice9::DrawIndexedPrimitiveUP: bad primitive type or count\n");
        return D3DERR_INVALIDCALL;
    }
    const std::size_t indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    // Indices count from the start of the caller's array, not from minIndex, so the vertices
    // before minIndex are copied as well. The base vertex passed to Record then shifts the indices
    // to where the copy begins.
    const std::size_t vertexAt =
        AppendStream(stagedVertices_, vertices,
                     (static_cast<std::size_t>(minIndex) + numVertices) * stride, stride);
    // Four bytes suit both index sizes. Unlike the vertex position, this offset is passed on in
    // bytes.
    const std::size_t indexAt =
        AppendStream(stagedIndices_, indices, static_cast<std::size_t>(count) * indexSize, 4);
    HRESULT hr =
        Record("DrawIndexedPrimitiveUP", type, primitiveCount, true, streamVertices_, 0, stride,
               streamIndices_, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indexAt,
               static_cast<GLint>(vertexAt / stride));
    // Both bindings are cleared whether or not the draw was recorded, so a later indexed draw must
    // set its buffers again.
    SetStreamSource(0, nullptr, 0, 0);
    SetIndices(nullptr);
    return hr;
}

void GlDevice::Upload(GLuint buffer, const std::vector<std::uint8_t>& bytes,
                      std::size_t& capacity) {
    // With nothing staged, the buffer keeps the store it has.
    if (bytes.empty()) return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    // A fresh store each time, so the driver need not wait for last frame's draws.
    capacity = std::max(capacity, bytes.size());
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    // The store may be larger than this frame's data, because capacity grows and does not shrink;
    // the rest is left undefined.
    glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
}

// Sends GL just the differences from the snapshot applied last, or everything when appliedValid_
// is false. Code that changes one of these states directly must clear that flag, as PrepareTexture
// does, or a needed change could be skipped.
void GlDevice::ApplySnapshot(const Snapshot& s) {
    const bool all = !appliedValid_;
    Snapshot& a = applied_;
    if (all || s.depthTest != a.depthTest)
        s.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    if (all || s.depthWrite != a.depthWrite) glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    if (all || s.depthFunc != a.depthFunc) glDepthFunc(s.depthFunc);
    // GL keeps the enable and the face apart, so the face is set just when culling is on.
    if (all || s.cullFace != a.cullFace) {
        if (s.cullFace) {
            glEnable(GL_CULL_FACE);
            glCullFace(s.cullFace);
        } else {
            glDisable(GL_CULL_FACE);
        }
    }
    if (all || s.polygonMode != a.polygonMode) glPolygonMode(GL_FRONT_AND_BACK, s.polygonMode);
    if (all || s.blend != a.blend) s.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    if (all || s.srcBlend != a.srcBlend || s.dstBlend != a.dstBlend)
        glBlendFunc(s.srcBlend, s.dstBlend);
    if (all || std::memcmp(s.colorMask, a.colorMask, sizeof s.colorMask) != 0)
        glColorMask(s.colorMask[0], s.colorMask[1], s.colorMask[2], s.colorMask[3]);
    if (all || std::memcmp(s.viewport, a.viewport, sizeof s.viewport) != 0)
        glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    if (all || std::memcmp(s.depthRange, a.depthRange, sizeof s.depthRange) != 0)
        glDepthRange(s.depthRange[0], s.depthRange[1]);
    if (all || s.texture != a.texture) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, s.texture);
    }
    // Sampler 0 hands filtering back to the texture's own parameters; it appears when no texture
    // is set.
    if (all || s.sampler != a.sampler) glBindSampler(0, s.sampler);
    // Comparing offsets is enough because the uniform buffer keeps its name between flushes, and
    // the binding follows the buffer when its store is replaced.
    if (all || s.blockOffset != a.blockOffset)
        glBindBufferRange(GL_UNIFORM_BUFFER, kStateBlockBinding, stateBlock_,
                          static_cast<GLintptr>(s.blockOffset), sizeof(StateBlock));
    applied_ = s;
    appliedValid_ = true;
}

// Finds or builds the program for a packed key; 0 means the build failed. A new program is already
// in use on return, and the applied fields say so, which saves Flush a second glUseProgram.
GLuint GlDevice::ProgramFor(std::uint64_t key, const PipelineKey& pipeline) {
    for (const ProgramEntry& e : programs_)
        if (e.key == key) return e.program;
    if (programs_.size() >= kMaxPrograms) {
        // A bound on churn only: a frame uses a handful.
        auto oldest = programs_.begin();
        // The program in use is passed over, so appliedProgram_ does not end up naming a deleted
        // one.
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

// Issues the recorded draws in order: first the instance data, staged vertices, indices and
// uniforms go up, then state, program and vertex array are changed where a record needs it. It
// must run before anything a recorded draw depends on is overwritten, which is why the buffer and
// texture uploads call it.
void GlDevice::Flush() {
    if (records_.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    {
        // This binding is needed again in the loop, where the instance attribute pointers capture
        // whatever is bound to GL_ARRAY_BUFFER. Upload uses the copy target and so leaves it in
        // place.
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
        // Snapshots often differ in state outside the block, such as blending or the texture, and
        // then carry identical uniforms. Sharing the offset also spares ApplySnapshot a rebind.
        if (i > 0 && std::memcmp(&s.block, &snapshots_[i - 1].block, sizeof s.block) == 0) {
            s.blockOffset = snapshots_[i - 1].blockOffset;
            continue;
        }
        // GL accepts uniform ranges just at multiples of its offset alignment. With an alignment
        // of 256, a 700-byte block at 0 would put the next one at 768.
        s.blockOffset = AppendStream(stagedBlocks_, &s.block, sizeof s.block, blockAlignment_);
    }
    Upload(stateBlock_, stagedBlocks_, stateBlockCapacity_);
    // Matches no snapshot index, so the first record goes through ApplySnapshot.
    std::uint32_t current = UINT32_MAX;
    for (const DrawRecord& r : records_) {
        if (r.snapshot != current || !appliedValid_) {
            ApplySnapshot(snapshots_[r.snapshot]);
            current = r.snapshot;
        }
        // The program depends on both the snapshot and the vertex format, so the format's flags
        // are added here. Two records under one snapshot, one with normals and one without, end up
        // with different keys.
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
        // A vertex array stays bound from one flush to the next, so boundVao_ is compared instead
        // of binding again for each record.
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
        // Draws merged by Record go out as instances of one call, and the attribute divisor of 1
        // set in VaoFor gives each its own matrices and material.
        const GLsizei instances = static_cast<GLsizei>(r.instanceCount);
        if (r.indexType) {
            glDrawElementsInstancedBaseVertex(r.mode, r.count, r.indexType,
                                              reinterpret_cast<const void*>(r.indexOffset),
                                              instances, r.first);
        } else {
            glDrawArraysInstanced(r.mode, r.first, r.count, instances);
        }
        ++glDrawCalls_;
        // The rasterizer starts on the first draw, usually the background and the most pixels,
        // while the rest are set up; otherwise it would wait for the whole frame.
        if (&r == &records_.front() && records_.size() > 1) glFlush();
    }
    // These lists refer to each other by index and offset, so they are emptied together. Clearing
    // keeps their memory for the next batch.
    records_.clear();
    snapshots_.clear();
    instances_.clear();
    stagedVertices_.clear();
    stagedIndices_.clear();
    // Makes the next draw build a snapshot even if no state changes before it, since the one it
    // would have shared has just been dropped.
    snapshotValid_ = false;
}

}  // namespace platform::gl
