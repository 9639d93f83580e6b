#include "bench/floor/from_game.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/dxt.h"
#include "platform/win32/win32.h"
#include "render/layout.h"
#include "render/screen_texts.h"

namespace floor_bench {

namespace {

FloorMesh MeshFrom(ID3DXMesh* mesh, const std::vector<D3DMATERIAL9>& materials) {
    FloorMesh out;
    if (!mesh) return out;
    const DWORD stride = mesh->GetNumBytesPerVertex();
    const DWORD count = mesh->GetNumVertices();
    const DWORD fvf = mesh->GetFVF();
    const bool hasNormal = (fvf & D3DFVF_NORMAL) != 0;
    const bool hasTexCoord = (fvf & D3DFVF_TEXCOUNT_MASK) != 0;
    const DWORD texCoordOffset = (hasNormal ? 24 : 12) + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0) +
                                 ((fvf & D3DFVF_SPECULAR) ? 4 : 0);
    void* data = nullptr;
    if (SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data)) && data) {
        for (int a = 0; a < 3; ++a) out.boxMin[a] = 1e30f, out.boxMax[a] = -1e30f;
        for (DWORD i = 0; i < count; ++i) {
            float v[8] = {0, 0, 0, 0, 1, 0, 0, 0};
            const std::uint8_t* vertex = static_cast<const std::uint8_t*>(data) + i * stride;
            std::memcpy(v, vertex, (hasNormal ? 6 : 3) * sizeof(float));
            if (hasTexCoord) std::memcpy(v + 6, vertex + texCoordOffset, 2 * sizeof(float));
            for (int a = 0; a < 3; ++a) {
                out.boxMin[a] = std::min(out.boxMin[a], v[a]);
                out.boxMax[a] = std::max(out.boxMax[a], v[a]);
            }
            out.vertices.insert(out.vertices.end(), v, v + 8);
        }
        mesh->UnlockVertexBuffer();
    }
    const DWORD indexCount = mesh->GetNumFaces() * 3;
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    if (SUCCEEDED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data)) && data) {
        for (DWORD i = 0; i < indexCount; ++i)
            out.indices.push_back(wide ? static_cast<const std::uint32_t*>(data)[i]
                                       : static_cast<const std::uint16_t*>(data)[i]);
        mesh->UnlockIndexBuffer();
    }
    DWORD subsets = 0;
    mesh->GetAttributeTable(nullptr, &subsets);
    std::vector<D3DXATTRIBUTERANGE> table(subsets);
    if (subsets) mesh->GetAttributeTable(table.data(), &subsets);
    // As the game draws them: a subset without a material is left out.
    for (DWORD i = 0; i < subsets && i < materials.size(); ++i) {
        const D3DCOLORVALUE& d = materials[i].Diffuse;
        out.subsets.push_back(
            {table[i].FaceStart * 3, table[i].FaceCount * 3, {d.r, d.g, d.b, d.a}});
    }
    return out;
}

// The top level as the game's device samples it on a software rasterizer.
FloorImage SkyFrom(IDirect3DTexture9* texture) {
    FloorImage image;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) ||
        FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return image;
    image.width = desc.Width;
    image.height = desc.Height;
    image.rgba.resize(std::size_t{desc.Width} * desc.Height * 4);
    const auto* bits = static_cast<const std::uint8_t*>(locked.pBits);
    if (desc.Format == D3DFMT_DXT1 || desc.Format == D3DFMT_DXT3 || desc.Format == D3DFMT_DXT5) {
        platform::DecodeDxt(desc.Format, bits, desc.Width, desc.Height, image.rgba.data(),
                            platform::DxtRounding::kSoftwareRasterizer);
    } else {
        // A8R8G8B8 or X8R8G8B8: B, G, R, A in memory.
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) {
                const std::uint8_t* p = bits + y * static_cast<UINT>(locked.Pitch) + x * 4;
                std::uint8_t* q = &image.rgba[(std::size_t{y} * desc.Width + x) * 4];
                q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 255;
            }
    }
    texture->UnlockRect(0);
    return image;
}

// White glyph shapes on transparent texels, a 256 x 256 page as the font's cache keeps.
FloorImage Atlas() {
    FloorImage image;
    image.width = image.height = 256;
    image.rgba.assign(256 * 256 * 4, 255);
    for (std::size_t i = 3; i < image.rgba.size(); i += 4)
        image.rgba[i] = ((i / 4) % 256 / 3 + (i / 4) / 256 / 5) % 2 ? 255 : 0;
    return image;
}

}  // namespace

FloorAssets AssetsFromGame(Game& game) {
    FloorAssets assets;
    assets.ammo = MeshFrom(game.ammoMesh, game.ammoMaterials);
    assets.bird = MeshFrom(game.birdMesh, game.birdMaterials);
    assets.sky = SkyFrom(game.groundTexture);
    assets.atlas = Atlas();
    return assets;
}

FloorFrame FrameFromGame(Game& game, IDirect3DDevice9* device, DWORD now) {
    FloorFrame frame;
    D3DXMATRIX view, projection, product;
    device->GetTransform(D3DTS_VIEW, &view);
    device->GetTransform(D3DTS_PROJECTION, &projection);
    D3DXMatrixMultiply(&product, &view, &projection);
    std::memcpy(frame.viewProjection, &product, sizeof frame.viewProjection);
    for (const Ammo& a : game.ammo) {
        frame.ammo.push_back(a.position.x);
        frame.ammo.push_back(a.position.y);
    }
    frame.bird[0] = game.bird.position.x + kBirdMeshOffsetX;
    frame.bird[1] = game.bird.position.y + kBirdMeshOffsetY;

    // The time text's box as the font measures it, shared by its glyphs (spaces draw none).
    WCHAR text[screen_texts::kTimeTextSize];
    wsprintfW(text, screen_texts::kTimeTextFormat,
              screen_texts::RunningSeconds(now, game.startTime));
    RECT box = screen_texts::kTimeTextRect;
    if (game.font) game.font->DrawTextW(nullptr, text, -1, &box, DT_CALCRECT | DT_NOCLIP, 0);
    int glyphs = 0;
    for (const WCHAR* c = text; *c; ++c) glyphs += *c != L' ';
    if (glyphs == 0) return frame;
    const float width = static_cast<float>(std::max<LONG>(box.right - box.left, glyphs));
    const float height = static_cast<float>(std::max<LONG>(box.bottom - box.top, 1));
    float x = static_cast<float>(screen_texts::kTimeTextRect.left);
    const float top = static_cast<float>(screen_texts::kTimeTextRect.top);
    for (const WCHAR* c = text; *c; ++c) {
        if (*c == L' ') continue;
        frame.glyphs.insert(frame.glyphs.end(), {x, top, width / glyphs, height});
        x += width / glyphs;
    }
    return frame;
}

}  // namespace floor_bench
