// The faces of one font: the face the platform's finder matches for the requested name, and the
// fallback faces that supply the characters it lacks, each opened with FreeType at the font's
// size and wrapped for HarfBuzz.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "platform/d3dx9/text/face_finder.h"

namespace platform::d3dx {

class FaceSet {
  public:
    // Matches and opens the main face; null with a one-line reason in *error on failure.
    static std::unique_ptr<FaceSet> Open(const FontRequest& request, std::string* error);
    ~FaceSet();
    FaceSet(const FaceSet&) = delete;
    FaceSet& operator=(const FaceSet&) = delete;

    // Index of the face that draws c: the main face (0) when it has c, else the best fallback.
    // A character no face has maps to the main face, whose glyph 0 then draws it.
    int FaceFor(char32_t c);
    FT_Face Face(int face) const { return faces_[face].ft; }
    hb_font_t* Shaper(int face) const { return faces_[face].hb; }
    // FreeType load flags every glyph of the face is loaded with, for layout and raster alike.
    FT_Int32 LoadFlags() const;
    // Synthetic styles the finder asked for when the face lacks them.
    bool Embolden(int face) const { return faces_[face].embolden; }
    bool Oblique(int face) const { return faces_[face].oblique; }
    const std::string& Family(int face) const { return faces_[face].family; }
    int FaceCount() const { return static_cast<int>(faces_.size()); }

    int CellHeight() const { return cellHeight_; }
    // Baseline below the top of a line, in whole pixels, from the main face.
    int Ascent() const { return ascent_; }

  private:
    struct OpenFace {
        FT_Face ft = nullptr;
        hb_font_t* hb = nullptr;
        std::string file;
        int index = 0;
        std::string family;
        bool embolden = false;
        bool oblique = false;
    };

    FaceSet() = default;
    // Opens a matched face and sizes it; -1 on failure.
    int AddFace(const FaceMatch& match, std::string* error);
    bool SizeFace(OpenFace& face, std::string* error);

    FT_Library library_ = nullptr;
    std::unique_ptr<FaceFinder> finder_;
    std::vector<OpenFace> faces_;
    std::unordered_map<char32_t, int> fallback_;
    int cellHeight_ = 0;
    int averageWidth_ = 0;
    bool italic_ = false;
    int ascent_ = 0;
};

}  // namespace platform::d3dx
