#include "platform/d3dx9/text/font_faces.h"

#include <cmath>

#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>

#include "platform/io/input_file.h"
#include "platform/io/wide_text.h"
#include "platform/log/log.h"

namespace platform::d3dx {

namespace {

// The largest faces (whole CJK collections) are tens of megabytes.
constexpr std::uint64_t kFontFileLimit = std::uint64_t{256} << 20;

}  // namespace

std::unique_ptr<FaceSet> FaceSet::Open(const FontRequest& request, std::string* error) {
    std::unique_ptr<FaceSet> set(new FaceSet());
    set->cellHeight_ = request.cellHeight;
    set->averageWidth_ = request.averageWidth;
    set->italic_ = request.italic;
    if (FT_Init_FreeType(&set->library_) != 0) {
        set->library_ = nullptr;
        *error = "FreeType cannot start";
        return nullptr;
    }
    set->finder_ = FaceFinder::Create(request, set->library_, error);
    FaceMatch match;
    if (!set->finder_ || !set->finder_->Main(&match, error)) return nullptr;
    if (set->AddFace(match, error) != 0) return nullptr;
    return set;
}

FaceSet::~FaceSet() {
    for (OpenFace& face : faces_) {
        if (face.hb) hb_font_destroy(face.hb);
        if (face.ft) FT_Done_Face(face.ft);
    }
    finder_.reset();  // its faces belong to the library
    if (library_) FT_Done_FreeType(library_);
}

FT_Int32 FaceSet::LoadFlags() const {
    // Outlines only (embedded bitmaps would be monochrome), hinted vertically for crisp rows.
    return FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT;
}

int FaceSet::AddFace(const FaceMatch& match, std::string* error) {
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        if (faces_[i].index == match.index && faces_[i].file == match.file)
            return static_cast<int>(i);
    }

    OpenFace face;
    face.file = match.file;
    face.index = match.index;
    face.family = match.family;
    face.embolden = match.embolden;
    face.oblique = italic_ && !match.italicFace;
    // FreeType would wait for ever on a pipe that a stale font list names as a face.
    std::string why;
    if (!platform::io::CheckInputFile(face.file, kFontFileLimit, why)) {
        *error = platform::io::ExcerptPath(face.file) + " " + why;
        return -1;
    }
    if (FT_New_Face(library_, face.file.c_str(), face.index, &face.ft) != 0) {
        *error = "FreeType cannot open " + platform::io::ExcerptPath(face.file);
        return -1;
    }
    if (!SizeFace(face, error)) {
        FT_Done_Face(face.ft);
        return -1;
    }
    face.hb = hb_ft_font_create_referenced(face.ft);
    hb_ft_font_set_load_flags(face.hb, LoadFlags());
    log::Note("ID3DXFont: face \"" + platform::io::Excerpt(face.family) + "\" from " +
              platform::io::ExcerptPath(face.file));
    faces_.push_back(std::move(face));
    return static_cast<int>(faces_.size() - 1);
}

bool FaceSet::SizeFace(OpenFace& face, std::string* error) {
    FT_Face ft = face.ft;
    if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
        *error = platform::io::ExcerptPath(face.file) + " has no outlines";
        return false;
    }
    // The cell is what Windows measures a font by: the OS/2 table's Win ascent and descent.
    double ascentUnits = ft->ascender;
    double cellUnits = ft->ascender - ft->descender;
    double averageUnits = 0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            ascentUnits = os2->usWinAscent;
            cellUnits = os2->usWinAscent + os2->usWinDescent;
        }
        averageUnits = os2->xAvgCharWidth;
    }
    if (cellUnits <= 0) {
        *error = platform::io::ExcerptPath(face.file) + " has no vertical metrics";
        return false;
    }
    const double upem = ft->units_per_EM;
    const bool main = faces_.empty();
    if (main && cellHeight_ < 0) {
        // A negative height asks for the em size; the cell follows from it.
        cellHeight_ = static_cast<int>(std::lround(-cellHeight_ * cellUnits / upem));
    }
    const double emY = cellHeight_ * upem / cellUnits;
    // Each face is narrowed or widened so that its own average advance is the requested width,
    // as Windows does for every face a font links to.
    double xScale = 1.0;
    if (averageWidth_ > 0 && averageUnits > 0) xScale = averageWidth_ / (averageUnits * emY / upem);
    const FT_F26Dot6 width = static_cast<FT_F26Dot6>(std::lround(emY * xScale * 64.0));
    const FT_F26Dot6 height = static_cast<FT_F26Dot6>(std::lround(emY * 64.0));
    if (FT_Set_Char_Size(ft, width, height, 72, 72) != 0) {
        *error = "FreeType cannot size " + platform::io::ExcerptPath(face.file);
        return false;
    }
    if (main) ascent_ = static_cast<int>(std::lround(ascentUnits * cellHeight_ / cellUnits));
    return true;
}

int FaceSet::FaceFor(char32_t c) {
    if (c < 0x20 || FT_Get_Char_Index(faces_[0].ft, c) != 0) return 0;
    auto known = fallback_.find(c);
    if (known != fallback_.end()) return known->second;

    int face = 0;
    FaceMatch match;
    if (finder_->Fallback(c, &match)) {
        std::string error;
        const int added = AddFace(match, &error);
        if (added < 0) {
            // Said once per process: each font asks again for the characters it lacks.
            const std::string text = log::Format("ID3DXFont: fallback face for U+%04X: %s",
                                                 static_cast<unsigned>(c), error.c_str());
            log::WarnOnce(text, text);
        } else if (FT_Get_Char_Index(faces_[added].ft, c) != 0) {
            face = added;
        }
    }
    fallback_.emplace(c, face);
    return face;
}

}  // namespace platform::d3dx
