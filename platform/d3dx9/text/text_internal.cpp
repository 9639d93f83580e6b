#include "platform/d3dx9/text/text_internal.h"

#include "platform/d3dx9/text/font.h"
#include "platform/d3dx9/text/sprite.h"

namespace platform::d3dx {

CharacterSource SourceOf(ID3DXFont* font, char32_t c) {
    auto* ours = dynamic_cast<Font*>(font);
    if (!ours) return {"", 0, false};
    FaceSet& faces = ours->Faces();
    const int face = faces.FaceFor(c);
    return {faces.Family(face), FT_Get_Char_Index(faces.Face(face), c), face == 0};
}

int CellHeightOf(ID3DXFont* font) {
    auto* ours = dynamic_cast<Font*>(font);
    return ours ? ours->Faces().CellHeight() : 0;
}

IDirect3DVertexBuffer9* VertexBufferOf(ID3DXSprite* sprite) {
    auto* ours = dynamic_cast<Sprite*>(sprite);
    return ours ? ours->VertexBuffer() : nullptr;
}

ID3DXSprite* OwnSpriteOf(ID3DXFont* font) {
    auto* ours = dynamic_cast<Font*>(font);
    return ours ? ours->OwnSprite() : nullptr;
}

IDirect3DTexture9* AtlasPageOf(ID3DXFont* font, int page) {
    auto* ours = dynamic_cast<Font*>(font);
    if (!ours || page < 0 || page >= ours->Atlas().PageCount()) return nullptr;
    return ours->Atlas().Page(page);
}

}  // namespace platform::d3dx
