// The fixed-function lighting and texturing stage, against the lighting formula worked here.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "tests/platform/gl/gl_test_support.h"

namespace gltest {
namespace {

struct Vec {
    float x, y, z;
};

// Divides by the length, so v must not be the zero vector; a point light must therefore not sit
// exactly on a corner of the quad.
Vec Normalized(Vec v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}
float Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Direction to the light: 60 degrees off the quad's normal, which faces the camera.
const Vec kToLight = {0.8660254f, 0.0f, -0.5f};
// Unit length and facing the camera, which looks along +z. Its dot product with kToLight is 0.5,
// the diffuse factor of the cases that keep the default light.
const Vec kNormal = {0.0f, 0.0f, -1.0f};

// One row of the test table. The same values feed both the device state and Expected, so a field
// added here has to reach both. The defaults give a white material under a white directional
// light, with no ambient, specular or emissive part.
struct LightingCase {
    const char* label;
    bool normal = true;
    // When set, the vertex format gains a diffuse colour, which takes the place of md in the
    // formula.
    std::optional<D3DCOLOR> vertexColour;
    bool lighting = true;
    bool specular = false;
    bool normalize = true;
    // The test divides the vertex positions by this before the world matrix multiplies them again,
    // so the quad stays put and only the normals feel the scale.
    float worldScale = 1.0f;
    D3DCOLOR globalAmbient = 0;
    // Material diffuse, ambient, specular and emissive, in the order D3DMATERIAL9 takes them.
    // Alpha is carried along but not compared.
    D3DCOLORVALUE md{1, 1, 1, 1}, ma{0, 0, 0, 1}, ms{0, 0, 0, 1}, me{0, 0, 0, 1};
    float power = 0;
    D3DCOLORVALUE ld{1, 1, 1, 1}, la{0, 0, 0, 1}, ls{0, 0, 0, 1};
    // Must be of unit length, because Expected uses it in the dot product as it stands.
    Vec toLight = kToLight;
    std::optional<Vec> pointAt;  // a point light there (camera space) instead of the directional
    // Matters for point lights only; Expected does not look at it for a directional one.
    float range = 1000;
    // Constant, linear and quadratic factors in x, y and z; the default leaves a point light at
    // full strength at every distance within range.
    Vec attenuation = {1, 0, 0};
    std::optional<D3DCOLOR> texel;  // texel (0, 0) of a texture on stage 0; none: no texture
};

// D3DCOLOR packs alpha, red, green and blue from the top byte down, while D3DCOLORVALUE starts
// with red: 0xFF3366CC becomes (0.2, 0.4, 0.8, 1).
D3DCOLORVALUE FromColour(D3DCOLOR c) {
    return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
            ((c >> 24) & 0xFF) / 255.0f};
}

// The lighting of one vertex at camera-space position p, then stage 0 and specular.
Rgb Expected(const LightingCase& c, Vec p) {
    // Returns before texture and specular are looked at, so the formula covers unlit cases only
    // while they leave texel and specular unset.
    if (!c.lighting) {
        const D3DCOLORVALUE v =
            c.vertexColour ? FromColour(*c.vertexColour) : D3DCOLORVALUE{1, 1, 1, 1};
        return {Byte(v.r), Byte(v.g), Byte(v.b)};
    }
    const D3DCOLORVALUE md = c.vertexColour ? FromColour(*c.vertexColour) : c.md;
    const D3DCOLORVALUE g = FromColour(c.globalAmbient);
    Vec toLight = c.toLight;
    float att = 1;  // a point light out of range adds nothing, not even its ambient
    if (c.pointAt) {
        // From the vertex to the light, so both distance and direction change from corner to
        // corner.
        const Vec d = {c.pointAt->x - p.x, c.pointAt->y - p.y, c.pointAt->z - p.z};
        const float distance = std::sqrt(Dot(d, d));
        toLight = Normalized(d);
        // The light counts in full up to range and not at all beyond it. With factors 0.5, 0.1 and
        // 0.005 at distance 10 the divisor is 0.5 + 1 + 0.5 = 2, so att is 0.5.
        att = distance > c.range ? 0.0f
                                 : 1.0f / (c.attenuation.x + c.attenuation.y * distance +
                                           c.attenuation.z * distance * distance);
    }
    // Attenuation scales the light's own ambient but not the global one, which therefore survives
    // when the light is out of range.
    float amb[3] = {g.r + att * c.la.r, g.g + att * c.la.g, g.b + att * c.la.b};
    float diff = 0, spec = 0;
    if (c.normal) {
        // Without normalising, the inverse transpose of a uniform scale s shortens N by 1/s.
        const float n = c.normalize ? 1.0f : 1.0f / c.worldScale;
        const Vec nv = {kNormal.x * n, kNormal.y * n, kNormal.z * n};
        const float nl = Dot(nv, toLight);
        // A light behind the face leaves diff and spec at 0. Without this test power 0 would still
        // give a full highlight there.
        if (nl > 0) {
            diff = att * nl;
            if (c.specular) {
                // The viewer sits at the camera-space origin, so the direction to the eye is -p
                // and differs at each vertex. The highlight follows the half vector between eye
                // and light.
                const Vec e = Normalized({-p.x, -p.y, -p.z});
                const Vec h = Normalized({e.x + toLight.x, e.y + toLight.y, e.z + toLight.z});
                const float nh = std::max(Dot(nv, h), 0.0f);
                spec = att * (c.power == 0 ? 1.0f : std::pow(nh, c.power));
            }
        }
    }
    float out[3] = {c.me.r + c.ma.r * amb[0] + md.r * c.ld.r * diff,
                    c.me.g + c.ma.g * amb[1] + md.g * c.ld.g * diff,
                    c.me.b + c.ma.b * amb[2] + md.b * c.ld.b * diff};
    // The lit colour saturates before the texture scales it: a sum of 1.5 under a texel of 0.5
    // gives 0.5, not 0.75.
    for (float& v : out) v = std::min(std::max(v, 0.0f), 1.0f);
    if (c.texel) {
        const D3DCOLORVALUE t = FromColour(*c.texel);
        out[0] *= t.r;
        out[1] *= t.g;
        out[2] *= t.b;
    }
    // Added after the texture, so a dark texel does not dim the highlight. The specular term is
    // clamped by itself first, then the sum.
    if (c.specular) {
        const float s[3] = {c.ms.r * c.ls.r * spec, c.ms.g * c.ls.g * spec, c.ms.b * c.ls.b * spec};
        for (int k = 0; k < 3; ++k) out[k] = std::min(out[k] + std::min(s[k], 1.0f), 1.0f);
    }
    return {Byte(out[0]), Byte(out[1]), Byte(out[2])};
}

// One case per line of the table: a label and what differs from the defaults above.
LightingCase Case(const char* label, void (*set)(LightingCase&)) {
    // Starts from the defaults, so each setter names just what its case is about. The setters
    // capture nothing, which is what lets the lambdas convert to a plain function pointer.
    LightingCase c;
    c.label = label;
    set(c);
    return c;
}

// The vertex colours are compared after interpolation, with the tolerance the test gives. Labels
// double as test names and as names of saved pictures, so they have to stay distinct once
// punctuation is replaced.
const std::vector<LightingCase> kCases = {
    Case("diffuse at 60 degrees",
         [](LightingCase& c) {
             // Half of each component remains at 60 degrees: 0.5, 0.25 and 0.125, or bytes 128, 64
             // and 32.
             c.md = D3DCOLORVALUE{1, 0.5f, 0.25f, 1};
         }),
    Case("global and light ambient with emissive",
         [](LightingCase& c) {
             // The ambient sum is 64/255 + 0.2. In byte units red is 25.5 emissive + 0.5 * 115
             // ambient + 102 diffuse = 185, green 115 + 102 = 217 and blue 51 + 102 = 153.
             c.globalAmbient = 0x00404040;
             c.md = D3DCOLORVALUE{0.8f, 0.8f, 0.8f, 1};
             c.ma = D3DCOLORVALUE{0.5f, 1, 0, 1};
             c.me = D3DCOLORVALUE{0.1f, 0, 0.2f, 1};
             c.la = D3DCOLORVALUE{0.2f, 0.2f, 0.2f, 1};
         }),
    Case("local-viewer specular",
         [](LightingCase& c) {
             c.specular = true;
             c.md = D3DCOLORVALUE{0.2f, 0.2f, 0.2f, 1};
             c.ms = D3DCOLORVALUE{1, 1, 1, 1};
             // Seen from straight ahead, the half vector lies 30 degrees off the normal: 0.866 to
             // the 5th is about 0.487, times 0.6 plus 0.1 diffuse gives 0.392, or byte 100.
             c.power = 5;
             c.ls = D3DCOLORVALUE{0.6f, 0.6f, 0.6f, 1};
         }),
    Case("power 0 gives the whole specular",
         [](LightingCase& c) {
             c.specular = true;
             c.md = D3DCOLORVALUE{0, 0, 0, 1};
             c.ms = D3DCOLORVALUE{1, 1, 1, 1};
             // The angle no longer matters, so the result is the light's specular colour: 128, 64
             // and 191.
             c.power = 0;
             c.ls = D3DCOLORVALUE{0.5f, 0.25f, 0.75f, 1};
         }),
    Case("no normal: ambient and emissive only",
         [](LightingCase& c) {
             // Diffuse and specular are set to full strength on purpose, so that either one
             // leaking in would show. What remains is 0.4 red, 0.2 green and 0.3 blue.
             c.normal = false;
             c.specular = true;
             c.md = D3DCOLORVALUE{1, 1, 1, 1};
             c.ma = D3DCOLORVALUE{1, 0.5f, 0, 1};
             c.ms = D3DCOLORVALUE{1, 1, 1, 1};
             c.me = D3DCOLORVALUE{0, 0, 0.3f, 1};
             c.power = 1;
             c.la = D3DCOLORVALUE{0.4f, 0.4f, 0.4f, 1};
             c.ls = D3DCOLORVALUE{1, 1, 1, 1};
         }),
    Case("vertex colour replaces the material diffuse",
         [](LightingCase& c) {
             // Half of green, (0, 128, 0); taking the material's red instead would give (128, 0,
             // 0).
             c.vertexColour = 0xFF00FF00;
             c.md = D3DCOLORVALUE{1, 0, 0, 1};
         }),
    Case("lighting off passes the vertex colour",
         [](LightingCase& c) {
             c.vertexColour = 0xFF3366CC;
             c.lighting = false;
         }),
    Case("lighting off without a vertex colour is white",
         [](LightingCase& c) {
             c.lighting = false;
             // A black material, so that white can come only from the default vertex colour.
             c.md = D3DCOLORVALUE{0, 0, 0, 1};
         }),
    Case("unnormalised normals shrink with the world scale",
         [](LightingCase& c) {
             c.normalize = false;
             // The normal shrinks to half its length, so the diffuse factor falls from 0.5 to 0.25
             // and the byte from 128 to 64.
             c.worldScale = 2;
         }),
    Case("normalised normals ignore the world scale",
         [](LightingCase& c) {
             c.normalize = true;
             // Same scale as the case before, but the normal is brought back to unit length and
             // the byte stays 128.
             c.worldScale = 2;
         }),
    Case("a light behind the face adds no diffuse or specular",
         [](LightingCase& c) {
             c.specular = true;
             c.me = D3DCOLORVALUE{0, 0.25f, 0, 1};
             c.ms = D3DCOLORVALUE{1, 1, 1, 1};
             c.power = 1;
             c.ls = D3DCOLORVALUE{1, 1, 1, 1};
             // The default direction with z turned round: the dot product is -0.5, which leaves
             // just the emissive green of 64.
             c.toLight = Vec{0.8660254f, 0.0f, 0.5f};
         }),
    Case("point light: attenuated diffuse, ambient and specular",
         [](LightingCase& c) {
             // Ten units in front of the quad's centre, where att is 0.5. There red is 0.5, green
             // 0.25 + 0.2 ambient = 0.45, and blue 0.125 + 0.25 specular = 0.375.
             c.pointAt = Vec{0, 0, 90};
             c.attenuation = {0.5f, 0.1f, 0.005f};
             c.specular = true;
             c.md = D3DCOLORVALUE{1, 0.5f, 0.25f, 1};
             c.ma = D3DCOLORVALUE{0, 1, 0, 1};
             c.ms = D3DCOLORVALUE{0, 0, 1, 1};
             c.power = 2;
             c.la = D3DCOLORVALUE{0.4f, 0.4f, 0.4f, 1};
             c.ls = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1};
         }),
    Case("point light out of range adds nothing",
         [](LightingCase& c) {
             c.pointAt = Vec{0, 0, 90};
             // The light is at least 10 units from the quad, so its full ambient must vanish too;
             // red and green keep the global 32.
             c.range = 5;
             c.globalAmbient = 0x00202020;
             c.ma = D3DCOLORVALUE{1, 1, 1, 1};
             c.me = D3DCOLORVALUE{0, 0, 0.5f, 1};
             c.la = D3DCOLORVALUE{1, 1, 1, 1};
         }),
    Case("a texture modulates the lit colour (texel 0, 0 without coordinates)",
         [](LightingCase& c) {
             c.md = D3DCOLORVALUE{1, 0.5f, 0.25f, 1};
             // The lit colour (0.5, 0.25, 0.125) times the texel gives bytes 64, 64 and 8.
             c.texel = 0xFF80FF40;
         }),
    Case("specular is added after texturing",
         [](LightingCase& c) {
             c.specular = true;
             c.md = D3DCOLORVALUE{1, 1, 1, 1};
             c.ms = D3DCOLORVALUE{1, 1, 1, 1};
             c.power = 5;
             c.ls = D3DCOLORVALUE{0.6f, 0.3f, 0.9f, 1};
             // Black wipes out the lit colour, so what shows is the specular term alone; adding it
             // before the texture would leave the quad black.
             c.texel = 0xFF000000;
         }),
};

class LightingTest : public GlDeviceTest, public ::testing::WithParamInterface<LightingCase> {};

// Camera-space corners of the quad, 100 units ahead; the projection maps them to a 160 x 120
// pixel rectangle round the centre of the 800 x 600 frame.
const Vec kCorners[4] = {{-1, 1, 100}, {1, 1, 100}, {-1, -1, 100}, {1, -1, 100}};

TEST_P(LightingTest, CentreOfTheQuadHasTheFormulaColour) {
    const LightingCase& c = GetParam();
    D3DMATRIX projection{};
    // Row vectors: _34 copies z into w, so a corner at x = 1, z = 100 lands at 20 / 100 = 0.2,
    // which is 80 pixels from the centre across and 60 down. _33 puts the depth at 0.5.
    projection._11 = projection._22 = 20;
    projection._33 = 0.5f;
    projection._34 = 1;
    device->SetTransform(D3DTS_PROJECTION, &projection);
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = c.worldScale;
    world._44 = 1;
    device->SetTransform(D3DTS_WORLD, &world);

    D3DMATERIAL9 material{c.md, c.ma, c.ms, c.me, c.power};
    device->SetMaterial(&material);
    D3DLIGHT9 light{};
    light.Type = c.pointAt ? D3DLIGHT_POINT : D3DLIGHT_DIRECTIONAL;
    light.Diffuse = c.ld;
    light.Ambient = c.la;
    light.Specular = c.ls;
    // Direct3D wants the way the light travels, the opposite of the direction to the light used by
    // the formula.
    light.Direction = {-c.toLight.x, -c.toLight.y, -c.toLight.z};
    // Lights are placed in world space. No view matrix is set here, so world and camera space
    // coincide and pointAt serves both the device and Expected.
    if (c.pointAt) light.Position = {c.pointAt->x, c.pointAt->y, c.pointAt->z};
    light.Range = c.range;
    light.Attenuation0 = c.attenuation.x;
    light.Attenuation1 = c.attenuation.y;
    light.Attenuation2 = c.attenuation.z;
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, c.lighting);
    device->SetRenderState(D3DRS_SPECULARENABLE, c.specular);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, c.normalize);
    device->SetRenderState(D3DRS_AMBIENT, c.globalAmbient);

    IDirect3DTexture9* texture = nullptr;
    if (c.texel) {
        ASSERT_EQ(
            device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // Only texel (0, 0) has the colour: a format without coordinates must sample it.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                static_cast<std::uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] =
                    x == 0 && y == 0 ? *c.texel : 0xFF0000FFu;
        texture->UnlockRect(0);
        device->SetTexture(0, texture);
    }

    // The format bits must match the bytes appended below, in Direct3D's fixed order: position,
    // normal, diffuse.
    DWORD fvf = D3DFVF_XYZ | (c.normal ? D3DFVF_NORMAL : 0) | (c.vertexColour ? D3DFVF_DIFFUSE : 0);
    std::vector<std::uint8_t> vertices;
    for (const Vec& corner : kCorners) {
        const Vec p = {corner.x / c.worldScale, corner.y / c.worldScale, corner.z / c.worldScale};
        const auto put = [&vertices](const void* data, std::size_t n) {
            const auto* b = static_cast<const std::uint8_t*>(data);
            vertices.insert(vertices.end(), b, b + n);
        };
        put(&p, 12);
        if (c.normal) put(&kNormal, 12);
        if (c.vertexColour) put(&*c.vertexColour, 4);
    }
    // Four vertices in all, so the stride follows from what was appended: 12 bytes for a position
    // alone, 24 with a normal, 28 with a colour as well.
    const UINT stride = static_cast<UINT>(vertices.size() / 4);
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(static_cast<UINT>(vertices.size()), 0, fvf,
                                         D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
              D3D_OK);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), vertices.size());
    vb->Unlock();
    // Both triangles run clockwise on screen, so the default culling keeps them. They share the
    // edge from corner 1 to corner 2.
    const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();

    ClearTo(0xFF000000);
    device->BeginScene();
    device->SetFVF(fvf);
    device->SetStreamSource(0, vb, 0, stride);
    device->SetIndices(ib);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    device->EndScene();

    // The specular term varies a little over the quad; the centre lies on the shared edge.
    const Rgb a = Expected(c, kCorners[1]), b = Expected(c, kCorners[2]);
    // Colours are interpolated along that edge, so the centre is the mean of its two ends; the + 1
    // rounds halves up, as in (100 + 101 + 1) / 2 = 101.
    const Rgb expected = {(a.r + b.r + 1) / 2, (a.g + b.g + 1) / 2, (a.b + b.b + 1) / 2};
    // The first check reads the frame, and the second reuses it. The 40 x 40 region sits well
    // inside the quad, which spans x 320 to 480 and y 240 to 360.
    EXPECT_TRUE(RegionIs({380, 280, 420, 320}, expected, 3, c.label));
    EXPECT_TRUE(RegionIs({0, 0, 300, 200}, {0, 0, 0}, 0, std::string(c.label) + " outside"));

    // Unbound first, so that the device keeps no reference to the texture when the test lets go of
    // its own.
    device->SetTexture(0, nullptr);
    if (texture) texture->Release();
    vb->Release();
    ib->Release();
}

INSTANTIATE_TEST_SUITE_P(Cases, LightingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LightingCase>& param) {
                             // GoogleTest takes letters, digits and underscores in parameter names
                             // and needs each name to be unique, hence the replacement.
                             std::string name = param.param.label;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace gltest
