#include "platform/d3d9/formats.h"

namespace platform {

FormatInfo DescribeFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8:
            return {true, false, 4};
        case D3DFMT_R8G8B8:
            return {false, false, 3};
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8L8:
            return {true, false, 2};
        case D3DFMT_L8:
        case D3DFMT_A8:
            return {true, false, 1};
        case D3DFMT_DXT1:
            return {true, true, 8};
        case D3DFMT_DXT3:
        case D3DFMT_DXT5:
            return {true, true, 16};
        default:
            return {false, false, 0};
    }
}

UINT RowPitch(D3DFORMAT format, UINT width) {
    FormatInfo info = DescribeFormat(format);
    if (info.blockCompressed) return ((width + 3) / 4) * info.bytesPerUnit;
    return width * info.bytesPerUnit;
}

UINT RowCount(D3DFORMAT format, UINT height) {
    return DescribeFormat(format).blockCompressed ? (height + 3) / 4 : height;
}

const char* FormatName(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_R8G8B8:
            return "R8G8B8";
        case D3DFMT_A8R8G8B8:
            return "A8R8G8B8";
        case D3DFMT_X8R8G8B8:
            return "X8R8G8B8";
        case D3DFMT_A8B8G8R8:
            return "A8B8G8R8";
        case D3DFMT_X8B8G8R8:
            return "X8B8G8R8";
        case D3DFMT_R5G6B5:
            return "R5G6B5";
        case D3DFMT_X1R5G5B5:
            return "X1R5G5B5";
        case D3DFMT_A1R5G5B5:
            return "A1R5G5B5";
        case D3DFMT_A4R4G4B4:
            return "A4R4G4B4";
        case D3DFMT_X4R4G4B4:
            return "X4R4G4B4";
        case D3DFMT_A8:
            return "A8";
        case D3DFMT_L8:
            return "L8";
        case D3DFMT_A8L8:
            return "A8L8";
        case D3DFMT_DXT1:
            return "DXT1";
        case D3DFMT_DXT2:
            return "DXT2";
        case D3DFMT_DXT3:
            return "DXT3";
        case D3DFMT_DXT4:
            return "DXT4";
        case D3DFMT_DXT5:
            return "DXT5";
        case D3DFMT_D16:
            return "D16";
        case D3DFMT_D24S8:
            return "D24S8";
        case D3DFMT_D24X8:
            return "D24X8";
        case D3DFMT_D32:
            return "D32";
        case D3DFMT_INDEX16:
            return "INDEX16";
        case D3DFMT_INDEX32:
            return "INDEX32";
        default:
            return "UNKNOWN";
    }
}

}  // namespace platform
