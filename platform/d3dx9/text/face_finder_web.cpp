// The page packs the faces the game draws into the in-memory file system.
#include "platform/d3dx9/text/face_finder.h"

namespace platform::d3dx {

std::unique_ptr<FaceFinder> FaceFinder::Create(const FontRequest& request, FT_Library library,
                                               std::string*) {
    return MakeFolderFaceFinder(request, library, {"/fonts"});
}

}  // namespace platform::d3dx
