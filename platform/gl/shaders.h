// The one shader program that stands in for Direct3D's fixed-function pipeline.
#pragma once

#include <epoxy/gl.h>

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

// Bits of the uFlags uniform.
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

struct Program {
    GLuint name = 0;
    GLint flags = -1;
    GLint projection = -1;
    GLint pixelOffset = -1;
    GLint viewport = -1;
    GLint materialSource = -1;
    GLint globalAmbient = -1;
    GLint lightCount = -1;
    GLint lightDiffuse = -1;
    GLint lightSpecular = -1;
    GLint lightAmbient = -1;
    GLint lightPosition = -1;
    GLint lightDirection = -1;
    GLint lightAttenuation = -1;
    GLint texture = -1;
    GLint stage = -1;
    GLint alphaTest = -1;
};

// Compiles and links the program; on failure prints the driver's log and returns name 0.
Program BuildProgram();

}  // namespace platform::gl
