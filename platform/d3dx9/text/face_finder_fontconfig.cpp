#include <fontconfig/fontconfig.h>

#include "platform/d3dx9/text/face_finder.h"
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

class FontconfigFinder : public FaceFinder {
  public:
    explicit FontconfigFinder(const FontRequest& request) : request_(request) {}
    ~FontconfigFinder() override {
        if (pattern_) FcPatternDestroy(pattern_);
    }
    FontconfigFinder(const FontconfigFinder&) = delete;
    FontconfigFinder& operator=(const FontconfigFinder&) = delete;

    bool Main(FaceMatch* match, std::string* error) override {
        const bool named = !request_.family.empty();
        const char* family = named ? request_.family.c_str() : "sans-serif";
        pattern_ = SubstitutedPattern(family, request_.weight, request_.italic);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(nullptr, pattern_, &result);
        if (found && named && !IsRequestedFamily(pattern_, found)) {
            FcPatternDestroy(found);
            FcPatternDestroy(pattern_);
            pattern_ = SubstitutedPattern("sans-serif", request_.weight, request_.italic);
            found = FcFontMatch(nullptr, pattern_, &result);
            log::Warn(
                log::Format("D3DXCreateFontW: no face \"%s\"; using the default sans face \"%s\"",
                            family, found ? MatchedFamily(found).c_str() : "?"));
        }
        if (!found) {
            *error = "fontconfig finds no font at all";
            return false;
        }
        const bool described = Describe(found, match);
        FcPatternDestroy(found);
        if (!described) *error = "fontconfig matched a face without a file";
        return described;
    }

    bool Fallback(char32_t c, FaceMatch* match) override {
        // Coverage outranks the family in fontconfig's sort, so this is the closest face to the
        // request among those that have the character.
        FcPattern* query = FcPatternDuplicate(pattern_);
        FcCharSet* wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, c);
        FcPatternAddCharSet(query, FC_CHARSET, wanted);
        FcCharSetDestroy(wanted);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(nullptr, query, &result);
        FcPatternDestroy(query);
        FcCharSet* has = nullptr;
        const bool covered = found &&
                             FcPatternGetCharSet(found, FC_CHARSET, 0, &has) == FcResultMatch &&
                             FcCharSetHasChar(has, c) && Describe(found, match);
        if (found) FcPatternDestroy(found);
        return covered;
    }

  private:
    bool Describe(FcPattern* found, FaceMatch* match) const {
        FcChar8* file = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &file) != FcResultMatch) return false;
        match->file = reinterpret_cast<const char*>(file);
        match->index = 0;
        FcPatternGetInteger(found, FC_INDEX, 0, &match->index);
        match->family = MatchedFamily(found);
        FcBool embolden = FcFalse;
        match->embolden = FcPatternGetBool(found, FC_EMBOLDEN, 0, &embolden) == FcResultMatch &&
                          embolden != FcFalse;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(found, FC_SLANT, 0, &slant);
        match->italicFace = slant != FC_SLANT_ROMAN;
        return true;
    }

    FontRequest request_;
    FcPattern* pattern_ = nullptr;  // the substituted request, reused for fallback matching
};

}  // namespace

std::unique_ptr<FaceFinder> FaceFinder::Create(const FontRequest& request, FT_Library,
                                               std::string* error) {
    if (!FcInit()) {
        *error = "fontconfig cannot load its configuration";
        return nullptr;
    }
    return std::make_unique<FontconfigFinder>(request);
}

}  // namespace platform::d3dx
