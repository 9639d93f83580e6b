// Writes a mesh as a text .X file.
#pragma once

#include <string>

#include "media/mesh_model.h"

namespace media {

// The whole file: header, one top-level Mesh with its material list, normals and, when the
// mesh has them, texture coordinates.
std::string WriteXText(const MeshModel& mesh);

}  // namespace media
