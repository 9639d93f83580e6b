#include "platform/gl/state_translation.h"

namespace platform::gl {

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

GLenum CullFace(DWORD cullMode) {
    return cullMode == D3DCULL_CCW ? GL_BACK : cullMode == D3DCULL_CW ? GL_FRONT : 0;
}

GLenum PolygonMode(DWORD fillMode) {
    return fillMode == D3DFILL_WIREFRAME ? kLine : fillMode == D3DFILL_POINT ? kPoint : kFill;
}

GLint AddressMode(DWORD a) {
    switch (a) {
        case D3DTADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER:
            return kClampToBorder;
        default:
            return GL_REPEAT;
    }
}

GLint MinFilter(DWORD min, DWORD mip) {
    const bool linear = min != D3DTEXF_POINT && min != D3DTEXF_NONE;
    if (mip == D3DTEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

GLint MagFilter(DWORD mag) {
    return mag == D3DTEXF_POINT || mag == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR;
}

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
    if (primitives == 0 || primitives > 0x3FFFFFFFu) return false;
    *vertices = static_cast<GLsizei>(n);
    return true;
}

}  // namespace platform::gl
