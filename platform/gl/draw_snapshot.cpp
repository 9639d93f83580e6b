// The state a recorded draw depends on: the snapshot shared by a run of draws, and each draw's
// own world-view matrix and material in the instance stream.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/backend_objects.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/matrix_math.h"
#include "platform/gl/state_translation.h"

namespace platform::gl {

namespace {

void Colour(const D3DCOLORVALUE& c, float out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

}  // namespace

void GlDevice::BuildLights(Snapshot& s) {
    StateBlock& b = s.block;
    const DWORD ambient = State().renderStates[D3DRS_AMBIENT];
    b.globalAmbient[0] = static_cast<float>((ambient >> 16) & 0xFF) / 255.0f;
    b.globalAmbient[1] = static_cast<float>((ambient >> 8) & 0xFF) / 255.0f;
    b.globalAmbient[2] = static_cast<float>(ambient & 0xFF) / 255.0f;
    b.globalAmbient[3] = static_cast<float>((ambient >> 24) & 0xFF) / 255.0f;
    const D3DMATRIX& view = State().view;
    for (const LightSlot& slot : Lights()) {
        if (!slot.enabled || s.key.lightCount >= kMaxLights) continue;
        const D3DLIGHT9& l = slot.light;
        const int i = s.key.lightCount++;
        Colour(l.Diffuse, b.lightDiffuse[i]);
        Colour(l.Specular, b.lightSpecular[i]);
        Colour(l.Ambient, b.lightAmbient[i]);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            float d[3];
            TransformPoint(view, l.Direction, 0.0f, d);
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int k = 0; k < 3; ++k) b.lightDirection[i][k] = length > 0 ? -d[k] / length : 0;
        } else {
            if (l.Type == D3DLIGHT_SPOT)
                Unimplemented(kWarnSpotLight, "IDirect3DDevice9",
                              "spot lights are lit as point lights");
            TransformPoint(view, l.Position, 1.0f, b.lightPosition[i]);
            b.lightPosition[i][3] = l.Range;
            b.lightDirection[i][3] = 1.0f;
            b.lightAttenuation[i][0] = l.Attenuation0;
            b.lightAttenuation[i][1] = l.Attenuation1;
            b.lightAttenuation[i][2] = l.Attenuation2;
            s.key.pointLights |= 1 << i;
        }
    }
}

void GlDevice::BuildSnapshot(Snapshot& s) {
    s = Snapshot{};
    const DeviceState& st = State();
    const DWORD* rs = st.renderStates;
    s.depthTest = hasDepth_ && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    s.depthWrite = rs[D3DRS_ZWRITEENABLE] != FALSE;
    s.depthFunc = CompareFunction(rs[D3DRS_ZFUNC]);
    s.cullFace = CullFace(rs[D3DRS_CULLMODE]);
    s.polygonMode = PolygonMode(rs[D3DRS_FILLMODE]);
    s.blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
    s.srcBlend = BlendFactor(rs[D3DRS_SRCBLEND]);
    s.dstBlend = BlendFactor(rs[D3DRS_DESTBLEND]);
    const DWORD write = rs[D3DRS_COLORWRITEENABLE];
    for (int k = 0; k < 4; ++k) s.colorMask[k] = (write >> k) & 1 ? GL_TRUE : GL_FALSE;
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
    b.viewport[2] = static_cast<float>(std::max<DWORD>(vp.Width, 1));
    b.viewport[3] = static_cast<float>(std::max<DWORD>(vp.Height, 1));
    b.pixelOffset[0] = 1.0f / b.viewport[2];
    b.pixelOffset[1] = 1.0f / b.viewport[3];
    b.pixelOffset[2] = direct_ ? -1.0f : 1.0f;
    std::memcpy(b.projection, &st.projection, sizeof b.projection);

    const DWORD* ts = st.stageStates[0];
    Texture* texture = st.textures[0];
    if (texture) {
        auto* object = static_cast<GlTextureObject*>(texture->State().Backend());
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
    k.colourArgs[0] = static_cast<GLint>(ts[D3DTSS_COLORARG1] & 0xF);
    k.colourArgs[1] = static_cast<GLint>(ts[D3DTSS_COLORARG2] & 0xF);
    k.alphaOp = static_cast<GLint>(ts[D3DTSS_ALPHAOP]);
    k.alphaArgs[0] = static_cast<GLint>(ts[D3DTSS_ALPHAARG1] & 0xF);
    k.alphaArgs[1] = static_cast<GLint>(ts[D3DTSS_ALPHAARG2] & 0xF);
    k.alphaFunction = rs[D3DRS_ALPHATESTENABLE] ? static_cast<GLint>(rs[D3DRS_ALPHAFUNC]) : 8;
    b.alphaReference[0] = static_cast<GLint>(rs[D3DRS_ALPHAREF] & 0xFF);
    const bool colourVertex = rs[D3DRS_COLORVERTEX] != FALSE;
    const D3DRENDERSTATETYPE sources[4] = {D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
                                           D3DRS_SPECULARMATERIALSOURCE,
                                           D3DRS_EMISSIVEMATERIALSOURCE};
    for (int i = 0; i < 4; ++i)
        k.materialSource[i] = colourVertex ? static_cast<GLint>(rs[sources[i]]) : 0;
    BuildLights(s);

    // What the pipeline does not carry is said once, by name.
    if (rs[D3DRS_FOGENABLE])
        Unimplemented(kWarnFog, "IDirect3DDevice9",
                      "D3DRS_FOGENABLE is not supported; no fog is drawn");
    if (rs[D3DRS_STENCILENABLE])
        Unimplemented(kWarnStencil, "IDirect3DDevice9", "D3DRS_STENCILENABLE is not supported");
    if (rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT)
        Unimplemented(kWarnFlat, "IDirect3DDevice9", "D3DSHADE_FLAT is drawn Gouraud-shaded");
    if (rs[D3DRS_BLENDOP] != D3DBLENDOP_ADD)
        Unimplemented(kWarnBlendOp, "IDirect3DDevice9",
                      "D3DRS_BLENDOP other than ADD is not supported");
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE])
        Unimplemented(kWarnSeparateAlpha, "IDirect3DDevice9",
                      "D3DRS_SEPARATEALPHABLENDENABLE is not supported");
    if (rs[D3DRS_CLIPPLANEENABLE])
        Unimplemented(kWarnClipPlanes, "IDirect3DDevice9", "user clip planes are not supported");
    if (rs[D3DRS_VERTEXBLEND])
        Unimplemented(kWarnVertexBlend, "IDirect3DDevice9", "D3DRS_VERTEXBLEND is not supported");
    if (rs[D3DRS_SRGBWRITEENABLE])
        Unimplemented(kWarnSrgb, "IDirect3DDevice9", "D3DRS_SRGBWRITEENABLE is not supported");
    if (st.stageStates[1][D3DTSS_COLOROP] != D3DTOP_DISABLE)
        Unimplemented(kWarnStages, "IDirect3DDevice9", "texture stages above 0 are not supported");
    for (DWORD op : {ts[D3DTSS_COLOROP], ts[D3DTSS_ALPHAOP]})
        if (op < D3DTOP_DISABLE || op > D3DTOP_MODULATE)
            Unimplemented(kWarnTextureOp, "IDirect3DDevice9",
                          "texture operations other than DISABLE, SELECTARG1, "
                          "SELECTARG2 and MODULATE are drawn as DISABLE");
    for (DWORD arg :
         {ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]})
        if (arg != D3DTA_TEXTURE && arg != D3DTA_DIFFUSE && arg != D3DTA_CURRENT)
            Unimplemented(kWarnTextureArg, "IDirect3DDevice9",
                          "texture arguments other than TEXTURE, DIFFUSE and "
                          "CURRENT are read as DIFFUSE");
    if (ts[D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE)
        Unimplemented(kWarnTexTransform, "IDirect3DDevice9",
                      "texture transforms are not supported");
}

void GlDevice::PushInstance() {
    const DeviceState& st = State();
    D3DMATRIX worldView;
    Multiply(st.world, st.view, worldView);
    float normal[3][3];
    NormalMatrix(worldView, normal);
    const std::size_t at = instances_.size();
    instances_.resize(at + kVec4sPerInstance * 4);
    float* out = instances_.data() + at;
    std::memcpy(out, &worldView, 16 * sizeof(float));
    for (int r = 0; r < 3; ++r) {
        out[16 + r * 4 + 0] = normal[r][0];
        out[16 + r * 4 + 1] = normal[r][1];
        out[16 + r * 4 + 2] = normal[r][2];
        out[16 + r * 4 + 3] = 0.0f;
    }
    out[19] = st.material.Power;
    Colour(st.material.Diffuse, out + 28);
    Colour(st.material.Ambient, out + 32);
    Colour(st.material.Specular, out + 36);
    Colour(st.material.Emissive, out + 40);
}

}  // namespace platform::gl
