// Direct3D state values as OpenGL names them: pure functions, shared by every GL device.
#pragma once

#include "platform/gl/gl_api.h"

#include "platform/d3d9/d3d9.h"

namespace platform::gl {

// The comparison for a D3DCMP_ value; GL_ALWAYS for any other.
GLenum CompareFunction(DWORD function);
// The blend factor for a D3DBLEND_ value; GL_ONE for one without a GL match.
GLenum BlendFactor(DWORD blend);
// The face culled for a D3DCULL_ value, seen with rows top-down; 0: no culling.
GLenum CullFace(DWORD cullMode);
// The polygon mode for a D3DFILL_ value (ES has no polygon modes: Flush draws solid there).
GLenum PolygonMode(DWORD fillMode);
// The wrap mode for a D3DTADDRESS_ value; GL_REPEAT for one without a GL match. BORDER clamps
// to the edge on ES 3.0, which has no border.
GLint AddressMode(DWORD address);
// The minifying filter for a D3DTEXF_ min and mip filter.
GLint MinFilter(DWORD min, DWORD mip);
// The magnifying filter for a D3DTEXF_ value.
GLint MagFilter(DWORD mag);
// The mode and vertex (or index) count of primitives of type; false for an unknown type and for
// a count of 0 or one whose vertices overflow.
bool Primitive(D3DPRIMITIVETYPE type, UINT primitives, GLenum* mode, GLsizei* vertices);

}  // namespace platform::gl
