#include "platform/d3dx9/text/font_faces.h"

#include <cmath>

#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>

#include "platform/log/log.h"

namespace platform::d3dx {

namespace {

// The pattern of a request after fontconfig's substitutions, ready to match.
FcPattern* SubstitutedPattern(const char* family, int weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT,
                        weight < 100 ? FC_WEIGHT_REGULAR : FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// True when the matched face is the requested family or one that fontconfig binds to it
// strongly (a metric-compatible alias such as Liberation Sans for Arial), not a default.
bool IsRequestedFamily(FcPattern* request, FcPattern* match) {
    FcValue value;
    FcValueBinding binding;
    for (int i = 0;
         FcPatternGetWithBinding(request, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (binding == FcValueBindingWeak || value.type != FcTypeString) continue;
        FcChar8* name = nullptr;
        for (int j = 0; FcPatternGetString(match, FC_FAMILY, j, &name) == FcResultMatch; ++j) {
            if (FcStrCmpIgnoreCase(name, value.u.s) == 0) return true;
        }
    }
    return false;
}

std::string MatchedFamily(FcPattern* match) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) != FcResultMatch) return "?";
    return reinterpret_cast<const char*>(name);
}

}  // namespace

std::unique_ptr<FaceSet> FaceSet::Open(const FontRequest& request, std::string* error) {
    if (!FcInit()) {
        *error = "fontconfig cannot load its configuration";
        return nullptr;
    }
    std::unique_ptr<FaceSet> set(new FaceSet());
    set->cellHeight_ = request.cellHeight;
    set->averageWidth_ = request.averageWidth;
    set->italic_ = request.italic;
    if (FT_Init_FreeType(&set->library_) != 0) {
        set->library_ = nullptr;
        *error = "FreeType cannot start";
        return nullptr;
    }

    const bool named = !request.family.empty();
    const char* family = named ? request.family.c_str() : "sans-serif";
    set->request_ = SubstitutedPattern(family, request.weight, request.italic);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, set->request_, &result);
    if (match && named && !IsRequestedFamily(set->request_, match)) {
        FcPatternDestroy(match);
        FcPatternDestroy(set->request_);
        set->request_ = SubstitutedPattern("sans-serif", request.weight, request.italic);
        match = FcFontMatch(nullptr, set->request_, &result);
        log::Warn(log::Format("D3DXCreateFontW: no face \"%s\"; using the default sans face \"%s\"",
                              family, match ? MatchedFamily(match).c_str() : "?"));
    }
    if (!match) {
        *error = "fontconfig finds no font at all";
        return nullptr;
    }
    const int face = set->AddFace(match, error);
    FcPatternDestroy(match);
    if (face != 0) return nullptr;
    return set;
}

FaceSet::~FaceSet() {
    for (OpenFace& face : faces_) {
        if (face.hb) hb_font_destroy(face.hb);
        if (face.ft) FT_Done_Face(face.ft);
    }
    if (library_) FT_Done_FreeType(library_);
    if (request_) FcPatternDestroy(request_);
}

FT_Int32 FaceSet::LoadFlags() const {
    // Outlines only (embedded bitmaps would be monochrome), hinted vertically for crisp rows.
    return FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT;
}

int FaceSet::AddFace(FcPattern* match, std::string* error) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
        *error = "fontconfig matched a face without a file";
        return -1;
    }
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    const char* path = reinterpret_cast<const char*>(file);
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        if (faces_[i].index == index && faces_[i].file == path) return static_cast<int>(i);
    }

    OpenFace face;
    face.file = path;
    face.index = index;
    face.family = MatchedFamily(match);
    FcBool embolden = FcFalse;
    if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch)
        face.embolden = embolden != FcFalse;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    face.oblique = italic_ && slant == FC_SLANT_ROMAN;
    if (FT_New_Face(library_, path, index, &face.ft) != 0) {
        *error = "FreeType cannot open " + face.file;
        return -1;
    }
    if (!SizeFace(face, error)) {
        FT_Done_Face(face.ft);
        return -1;
    }
    face.hb = hb_ft_font_create_referenced(face.ft);
    hb_ft_font_set_load_flags(face.hb, LoadFlags());
    faces_.push_back(std::move(face));
    return static_cast<int>(faces_.size() - 1);
}

bool FaceSet::SizeFace(OpenFace& face, std::string* error) {
    FT_Face ft = face.ft;
    if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
        *error = face.file + " has no outlines";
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
        *error = face.file + " has no vertical metrics";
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
        *error = "FreeType cannot size " + face.file;
        return false;
    }
    if (main) ascent_ = static_cast<int>(std::lround(ascentUnits * cellHeight_ / cellUnits));
    return true;
}

int FaceSet::FaceFor(char32_t c) {
    if (c < 0x20 || FT_Get_Char_Index(faces_[0].ft, c) != 0) return 0;
    auto known = fallback_.find(c);
    if (known != fallback_.end()) return known->second;

    // Coverage outranks the family in fontconfig's sort, so this is the closest face to the
    // request among those that have the character.
    int face = 0;
    FcPattern* query = FcPatternDuplicate(request_);
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, c);
    FcPatternAddCharSet(query, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, query, &result);
    FcPatternDestroy(query);
    FcCharSet* has = nullptr;
    if (match && FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
        FcCharSetHasChar(has, c)) {
        std::string error;
        int added = AddFace(match, &error);
        if (added < 0) {
            // Said once per process: each font asks again for the characters it lacks.
            const std::string text = log::Format("ID3DXFont: fallback face for U+%04X: %s",
                                                 static_cast<unsigned>(c), error.c_str());
            log::WarnOnce(text, text);
        } else if (FT_Get_Char_Index(faces_[added].ft, c) != 0) {
            face = added;
        }
    }
    if (match) FcPatternDestroy(match);
    fallback_.emplace(c, face);
    return face;
}

}  // namespace platform::d3dx
