// The page packs the faces the game draws into the in-memory file system, under names of their
// own (web/CMakeLists.txt): their licence reserves the originals' names for unmodified fonts.
#include "platform/d3dx9/text/face_finder.h"

namespace platform::d3dx {

std::unique_ptr<FaceFinder> FaceFinder::Create(const FontRequest& request, FT_Library library,
                                               std::string*) {
    // The one sans face the page has, Liberation Sans renamed, answers every family, as the
    // desktop's Liberation Sans answers Arial; other scripts fall back by their glyphs.
    FontRequest pageFace = request;
    pageFace.family = "Veerbird Sans";
    return MakeFolderFaceFinder(pageFace, library, {"/fonts"});
}

}  // namespace platform::d3dx
