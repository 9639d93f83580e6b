// The shader programs that stand in for Direct3D's fixed-function pipeline: one source, compiled
// once per pipeline state, so that a software rasterizer runs straight-line code.
#pragma once

#include "platform/gl/gl_api.h"

#include <cstdint>

namespace platform::gl {

// Vertex attribute slots the program reads.
enum AttributeSlot : GLuint {
    kAttribPosition = 0,
    kAttribNormal = 1,
    kAttribDiffuse = 2,
    kAttribSpecular = 3,
    kAttribTexCoord = 4,
    kAttribInstance = 5,  // the per-draw vec4s follow, kVec4sPerInstance of them
};

// Pipeline switches, part of a program's key.
enum PipelineFlag : GLint {
    kFlagPretransformed = 1 << 0,
    kFlagHasNormal = 1 << 1,
    kFlagHasDiffuse = 1 << 2,
    kFlagHasSpecular = 1 << 3,
    kFlagHasTexCoord = 1 << 4,
    kFlagLighting = 1 << 5,
    kFlagNormalize = 1 << 6,
    kFlagLocalViewer = 1 << 7,
    kFlagSpecularEnable = 1 << 8,
    kFlagHasTexture = 1 << 9,
    kFlagStageDisabled = 1 << 10,
};

constexpr int kMaxLights = 8;
// vec4s per draw in the instance buffer: world-view rows (4), normal-matrix rows (3; the first
// one's w carries the material's Power), diffuse, ambient, specular, emissive.
constexpr int kVec4sPerInstance = 11;
// The uniform block's binding point.
constexpr GLuint kStateBlockBinding = 0;

// Everything a program is compiled for. Values the shader would treat alike are made equal
// first (PipelineKey::Normalised), so that they share one program.
struct PipelineKey {
    GLint flags = 0;
    GLint lightCount = 0;
    GLint pointLights = 0;  // bit i: light i has a position (point or spot)
    GLint materialSource[4] =
        {};              // diffuse, ambient, specular, emissive: 0 material, 1 colour 1, 2 colour 2
    GLint colourOp = 0;  // D3DTOP_SELECTARG1, SELECTARG2, MODULATE, or 0: diffuse
    GLint colourArgs[2] = {};  // D3DTA_TEXTURE, or 0: diffuse
    GLint alphaOp = 0;
    GLint alphaArgs[2] = {};
    GLint alphaFunction = 8;  // Direct3D's numbering; 8: always

    // The same pipeline with every field in its canonical value.
    PipelineKey Normalised() const;
    // The key as one number; two keys are the same pipeline when these are equal.
    std::uint64_t Packed() const;
};

// The uniform block every program reads, in std140 layout.
struct StateBlock {
    float projection[16];
    // Half a pixel of the viewport, in clip units per w (x, y); z: 1 drawing into the back
    // buffer's framebuffer, -1 straight into the window's (rows bottom-up).
    float pixelOffset[4];
    float viewport[4];  // x, y, width, height in pixels, for pre-transformed vertices
    float globalAmbient[4];
    float lightDiffuse[kMaxLights][4];
    float lightSpecular[kMaxLights][4];
    float lightAmbient[kMaxLights][4];
    float lightPosition[kMaxLights][4];   // camera space; w is the range
    float lightDirection[kMaxLights][4];  // camera space, towards the light
    float lightAttenuation[kMaxLights][4];
    GLint alphaReference[4];  // x
};

// Compiles and links the program for key; on failure prints the driver's log and returns 0.
GLuint BuildProgram(const PipelineKey& key);

}  // namespace platform::gl
