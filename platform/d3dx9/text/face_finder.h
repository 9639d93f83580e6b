// Which font file draws a request: fontconfig's match on Linux, a scan of fonts folders where
// there is no fontconfig (Windows, the browser). FaceSet opens what a finder names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace platform::d3dx {

struct FontRequest {
    int cellHeight;    // ascent + descent in pixels
    int averageWidth;  // average character advance in pixels; 0 keeps the face's proportions
    int weight;        // 0-1000; below 100 means regular
    bool italic;
    std::string family;  // UTF-8; empty takes the default sans face
};

struct FaceMatch {
    std::string file;
    int index = 0;  // the face's index within a collection file
    std::string family;
    bool embolden = false;    // bold was asked for and the face is lighter
    bool italicFace = false;  // the face itself slants, so no synthetic slant is needed
};

class FaceFinder {
  public:
    // The platform's finder for one request; library opens faces where the finder must look
    // inside them. Null with a one-line reason in *error.
    static std::unique_ptr<FaceFinder> Create(const FontRequest& request, FT_Library library,
                                              std::string* error);
    virtual ~FaceFinder() = default;

    // The requested family's face closest to the request's style, else the default sans face,
    // with a warning that names both.
    virtual bool Main(FaceMatch* match, std::string* error) = 0;
    // The face closest to the request among those that have c; false when none has it.
    virtual bool Fallback(char32_t c, FaceMatch* match) = 0;
};

// The finder that scans folders, in order: a later folder is read only when the earlier ones
// have no face for what is asked. Every platform can build it; the tests use it on Linux.
std::unique_ptr<FaceFinder> MakeFolderFaceFinder(const FontRequest& request, FT_Library library,
                                                 std::vector<std::string> folders);

}  // namespace platform::d3dx
