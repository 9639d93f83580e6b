// The recording device's lines for the calls the render tests expect, built from values.
#pragma once

#include <cstdio>
#include <string>

#include "platform/d3dx9/d3dx9.h"

namespace lines {

inline std::string Transform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& m) {
    const float* f = &m._11;
    char line[512];
    std::snprintf(line, sizeof(line),
                  "SetTransform %u [%.9g %.9g %.9g %.9g | %.9g %.9g %.9g %.9g | %.9g %.9g %.9g "
                  "%.9g | %.9g %.9g %.9g %.9g]",
                  state, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11],
                  f[12], f[13], f[14], f[15]);
    return line;
}

// Scaling, then translation, as every draw builds its world.
inline std::string World(float sx, float sy, float sz, float x, float y, float z) {
    D3DXMATRIX scaling, translation, world;
    D3DXMatrixScaling(&scaling, sx, sy, sz);
    D3DXMatrixTranslation(&translation, x, y, z);
    D3DXMatrixMultiply(&world, &scaling, &translation);
    return Transform(D3DTS_WORLD, world);
}

inline std::string Material(const D3DMATERIAL9& m) {
    char line[512];
    std::snprintf(line, sizeof(line),
                  "SetMaterial d(%.9g %.9g %.9g %.9g) a(%.9g %.9g %.9g %.9g) s(%.9g %.9g %.9g "
                  "%.9g) e(%.9g %.9g %.9g %.9g) p%.9g",
                  m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a, m.Ambient.r, m.Ambient.g,
                  m.Ambient.b, m.Ambient.a, m.Specular.r, m.Specular.g, m.Specular.b, m.Specular.a,
                  m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a, m.Power);
    return line;
}

inline std::string Texture(const void* texture) {
    char line[64];
    if (texture) {
        std::snprintf(line, sizeof(line), "SetTexture 0 %p", const_cast<void*>(texture));
    } else {
        std::snprintf(line, sizeof(line), "SetTexture 0 null");
    }
    return line;
}

inline const char* kSolidFill = "SetRenderState 8 3";

}  // namespace lines
