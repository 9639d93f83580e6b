// The GL headers: OpenGL 3.3 core through libepoxy on the desktop, OpenGL ES 3.0 (WebGL 2) in
// the browser. The few calls and names that differ between the two are chosen here.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#define VEERBIRD_GL_ES 1
#else
#include <epoxy/gl.h>
#define VEERBIRD_GL_ES 0
#endif

namespace platform::gl {

// True where the device runs on OpenGL ES 3.0: no polygon modes, no base vertex, no border
// clamp, no BGRA uploads or attributes, no texture swizzle, no texture read-back.
constexpr bool kGlEs = VEERBIRD_GL_ES != 0;

#if VEERBIRD_GL_ES
// Names ES lacks, so that code for both compiles; ES never receives them.
constexpr GLint kColourAttributeSize = 4;
constexpr GLenum kFill = 0x1B02;
constexpr GLenum kLine = 0x1B01;
constexpr GLenum kPoint = 0x1B00;
constexpr GLint kClampToBorder = GL_CLAMP_TO_EDGE;
#else
constexpr GLint kColourAttributeSize = GL_BGRA;
constexpr GLenum kFill = GL_FILL;
constexpr GLenum kLine = GL_LINE;
constexpr GLenum kPoint = GL_POINT;
constexpr GLint kClampToBorder = GL_CLAMP_TO_BORDER;
#endif

}  // namespace platform::gl
