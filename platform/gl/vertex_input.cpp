#include "platform/gl/vertex_input.h"

#include <algorithm>

#include "platform/gl/shaders.h"

namespace platform::gl {

VertexLayout LayoutFor(DWORD fvf, DWORD texCoordIndex) {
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
        return l;  // not valid
    }
    GLint offset = l.positionSize * 4;
    if (fvf & D3DFVF_NORMAL) {
        l.normalOffset = offset;
        l.flags |= kFlagHasNormal;
        offset += 12;
    }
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
    const DWORD wanted = texCoordIndex & 0xFFFF;
    for (DWORD s = 0; s < sets && s < 8; ++s) {
        static constexpr GLint kSizes[4] = {2, 3, 4, 1};
        const GLint size = kSizes[(fvf >> (16 + 2 * s)) & 3];
        if (s == wanted) {
            l.texOffset = offset;
            l.texSize = std::min(size, 2);
            l.flags |= kFlagHasTexCoord;
        }
        offset += size * 4;
    }
    l.size = static_cast<UINT>(offset);
    l.valid = true;
    return l;
}

}  // namespace platform::gl
