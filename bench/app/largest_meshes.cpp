#include "bench/app/largest_meshes.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "bench/app/frame_timing.h"
#include "media/mesh_model.h"
#include "media/x_file.h"
#include "platform/io/game_media.h"

namespace bench {

namespace {

// The costliest mesh we know within limits: every triangle as large as the reach allows and
// facing the camera, all in one plane as high as they may stand, so that each is drawn over the
// one before (the depth test passes equal depths). Each square has its own four corners, so the
// vertex work is the most the triangles can ask for too; its faces are spread over `materials`
// runs in order, one subset each.
media::MeshModel Sheets(const char* name, std::uint32_t triangles, float reach,
                        std::uint32_t materials) {
    media::MeshModel mesh;
    mesh.name = name;
    mesh.normals = {{0, 1, 0}};
    for (std::uint32_t t = 0; t < triangles; t += 2) {
        const auto first = static_cast<std::uint32_t>(mesh.positions.size());
        mesh.positions.insert(mesh.positions.end(), {{-reach, reach, -reach},
                                                     {reach, reach, -reach},
                                                     {-reach, reach, reach},
                                                     {reach, reach, reach}});
        // Clockwise seen from above: the side the camera sees.
        mesh.faces.push_back({first, first + 2, first + 3});
        if (t + 1 < triangles) mesh.faces.push_back({first, first + 3, first + 1});
    }
    mesh.faceNormals.assign(mesh.faces.size(), {0, 0, 0});
    for (std::size_t f = 0; f < mesh.faces.size(); ++f)
        mesh.faceMaterials.push_back(static_cast<std::uint32_t>(f * materials / mesh.faces.size()));
    for (std::uint32_t m = 0; m < materials; ++m) {
        const float shade = static_cast<float>(m % 8) / 8.0f;
        mesh.materials.push_back({"M" + std::to_string(m),
                                  {0.8f, 0.35f + 0.5f * shade, 0.1f, 1.0f},
                                  8.0f,
                                  {0.5f, 0.42f, 0.28f},
                                  {0.9f, 0.25f, 0.1f + 0.5f * shade}});
    }
    return mesh;
}

bool Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

LargestMeshes CompareLargestMeshes(PlayScene& scene, DWORD clock, int rounds,
                                   const std::string& mediaDir) {
    LargestMeshes result;
    const platform::io::MeshLimits& ammo = platform::io::FindGameMedia("Ammo.X")->mesh;
    const platform::io::MeshLimits& bird = platform::io::FindGameMedia("Bird.X")->mesh;
    media::MeshModel ammoMesh = Sheets("Ammo", ammo.triangles, ammo.reach, 1);
    // Drawn with the sky bound, as the game's own ammo is.
    ammoMesh.texCoords.assign(ammoMesh.positions.size(),
                              {media::AmmoTexCoord, media::AmmoTexCoord});
    const media::MeshModel birdMesh = Sheets("Bird", bird.triangles, bird.reach, bird.materials);
    result.ammoTriangles = static_cast<std::uint32_t>(ammoMesh.faces.size());
    result.birdTriangles = static_cast<std::uint32_t>(birdMesh.faces.size());
    result.birdSubsets = static_cast<std::uint32_t>(birdMesh.materials.size());

    char folder[] = "/tmp/veerbird-largest-XXXXXX";
    if (!mkdtemp(folder)) {
        result.error = "no temporary folder for the meshes";
        return result;
    }
    const std::string ammoPath = std::string(folder) + "/Ammo.X";
    const std::string birdPath = std::string(folder) + "/Bird.X";
    const std::string skyPath = std::string(folder) + "/Skies.dds";
    // The scene loads a sky too, which these frames do not draw.
    if (!Write(ammoPath, media::WriteXText(ammoMesh)) ||
        !Write(birdPath, media::WriteXText(birdMesh)) ||
        symlink((mediaDir + "/Skies.dds").c_str(), skyPath.c_str()) != 0) {
        result.error = std::string("cannot write the meshes into ") + folder;
    } else {
        result.error = scene.LoadOtherMeshes(folder);
    }
    for (const std::string& path : {ammoPath, birdPath, skyPath}) unlink(path.c_str());
    rmdir(folder);
    if (!result.error.empty()) return result;

    std::vector<double> own, largest;
    const int warmUp = 10;
    for (int i = 0; i < warmUp + rounds; ++i) {
        const double o = TimeToLastPixel([&] { scene.PlayFrame(clock); });
        scene.SwapMeshes();
        const double l = TimeToLastPixel([&] { scene.PlayFrame(clock); });
        scene.SwapMeshes();
        if (i < warmUp) continue;
        own.push_back(o);
        largest.push_back(l);
    }
    result.own = Median(own);
    result.largest = Median(largest);
    return result;
}

}  // namespace bench
