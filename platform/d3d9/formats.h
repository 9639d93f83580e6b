// Sizes of the surface formats the device can hold.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace platform {

struct FormatInfo {
    bool supported;        // the device can create textures of this format
    bool blockCompressed;  // DXT: sizes are in 4x4 blocks
    UINT bytesPerUnit;     // bytes per pixel, or per 4x4 block when compressed
};

FormatInfo DescribeFormat(D3DFORMAT format);

// Bytes in one row of pixels (or one row of blocks) of a level of the given width.
UINT RowPitch(D3DFORMAT format, UINT width);
// Number of rows (of blocks when compressed) in a level of the given height.
UINT RowCount(D3DFORMAT format, UINT height);

// The format's name without its D3DFMT_ prefix ("DXT1", "A8R8G8B8"), or "UNKNOWN".
const char* FormatName(D3DFORMAT format);

}  // namespace platform
