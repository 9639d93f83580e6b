// How a flexible vertex format lays a vertex out, for the attribute pointers and the pipeline.
#pragma once

#include "platform/gl/gl_api.h"

#include "platform/d3d9/d3d9.h"

namespace platform::gl {

struct VertexLayout {
    bool valid;  // false: a position the device cannot draw (blend weights, XYZW, none)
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

// The layout of fvf, reading the coordinate set that texCoordIndex (stage 0's
// D3DTSS_TEXCOORDINDEX) names.
VertexLayout LayoutFor(DWORD fvf, DWORD texCoordIndex);

}  // namespace platform::gl
