// What tests see of the font and the sprite beyond the D3DX interfaces.
#pragma once

#include <string>

#include "platform/d3dx9/d3dx9.h"

namespace platform::d3dx {

// Where a font gets a character from.
struct CharacterSource {
    std::string family;  // of the face that draws it
    unsigned glyph;      // glyph index in that face; 0 is the missing-glyph box
    bool mainFace;       // the face matched for the font's name, not a fallback
};

// Null font or one not made by D3DXCreateFontW gives an empty family and glyph 0.
CharacterSource SourceOf(ID3DXFont* font, char32_t c);
// Cell height of a font in pixels (ascent + descent), or 0.
int CellHeightOf(ID3DXFont* font);
// The vertex buffer a sprite draws from (its last batch stays there), or null.
IDirect3DVertexBuffer9* VertexBufferOf(ID3DXSprite* sprite);
// The sprite a font draws with when DrawTextW gets none, or null.
ID3DXSprite* OwnSpriteOf(ID3DXFont* font);
// Page `page` of a font's glyph atlas, or null past the last one.
IDirect3DTexture9* AtlasPageOf(ID3DXFont* font, int page);

}  // namespace platform::d3dx
