#include "media/preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "media/mesh_model.h"
#include "media/sky.h"
#include "platform/io/wide_text.h"
#include "platform/png/png_file.h"

namespace media {
namespace {

constexpr float FieldSize = 800;
constexpr float GroundBrightness = 0.4f;  // light ambient 0.4 x material ambient 1
constexpr float LightSpecular = 0.6f;

// An orthographic view from above: world x to the right, world z up.
struct View {
    float centreX, centreZ, pixelsPerUnit;
    int width, height;

    float PixelX(float x) const { return (x - centreX) * pixelsPerUnit + width / 2.0f; }
    float PixelY(float z) const { return (centreZ - z) * pixelsPerUnit + height / 2.0f; }
    float WorldX(float px) const { return centreX + (px - width / 2.0f) / pixelsPerUnit; }
    float WorldZ(float py) const { return centreZ - (py - height / 2.0f) / pixelsPerUnit; }
};

enum class Shading { Flat, Lit };

struct Placement {
    float x, z, scale;
};

Image Blank(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<size_t>(width) * height * 4, 255);
    return image;
}

// The ground quad covers the field; v = 0 lies at the far (+z) edge.
void DrawGround(Image& out, const Image& sky, const View& view) {
    for (int py = 0; py < out.height; ++py) {
        for (int px = 0; px < out.width; ++px) {
            float u = view.WorldX(px + 0.5f) / FieldSize;
            float v = 1 - view.WorldZ(py + 0.5f) / FieldSize;
            float tx = std::clamp(u * sky.width - 0.5f, 0.0f, sky.width - 1.0f);
            float ty = std::clamp(v * sky.height - 0.5f, 0.0f, sky.height - 1.0f);
            int x0 = static_cast<int>(tx), y0 = static_cast<int>(ty);
            int x1 = std::min(x0 + 1, sky.width - 1), y1 = std::min(y0 + 1, sky.height - 1);
            float fx = tx - x0, fy = ty - y0;
            for (int c = 0; c < 3; ++c) {
                float top = sky.At(x0, y0)[c] * (1 - fx) + sky.At(x1, y0)[c] * fx;
                float bottom = sky.At(x0, y1)[c] * (1 - fx) + sky.At(x1, y1)[c] * fx;
                float value = (top * (1 - fy) + bottom * fy) * GroundBrightness;
                out.At(px, py)[c] = static_cast<std::uint8_t>(value + 0.5f);
            }
        }
    }
}

// The fixed-function colour of a face lit by the one directional light (travelling +x),
// seen from the overhead eye; the texture under the ammo is white, so it does not show.
std::array<float, 3> FaceColour(const Material& m, Vec3 normal, Vec3 toEye, Shading shading) {
    std::array<float, 3> colour{};
    const Vec3 toLight{-1, 0, 0};
    float diffuse = std::max(Dot(normal, toLight), 0.0f);
    float specular = 0;
    if (diffuse > 0) {
        Vec3 half = Normalized(Normalized(toEye) + toLight);
        specular = LightSpecular * std::pow(std::max(Dot(normal, half), 0.0f), m.power);
    }
    for (int c = 0; c < 3; ++c) {
        float value = shading == Shading::Flat
                          ? m.emissive[c] + m.faceColor[c] * 0.5f
                          : m.emissive[c] + m.faceColor[c] * diffuse + m.specular[c] * specular;
        colour[c] = std::min(value, 1.0f);
    }
    return colour;
}

// A picture with the height of what each pixel shows, so that higher faces hide lower ones.
struct Canvas {
    Image image;
    std::vector<float> height;

    Canvas(int width, int height_) : image(Blank(width, height_)) {
        height.assign(static_cast<size_t>(width) * height_, 0.0f);  // the ground
    }
};

void FillTriangle(Canvas& out, const float (&px)[3], const float (&py)[3], const float (&depth)[3],
                  const std::array<float, 3>& colour) {
    const Image& image = out.image;
    int minX = std::max(0, static_cast<int>(std::floor(std::min({px[0], px[1], px[2]}))));
    int maxX =
        std::min(image.width - 1, static_cast<int>(std::ceil(std::max({px[0], px[1], px[2]}))));
    int minY = std::max(0, static_cast<int>(std::floor(std::min({py[0], py[1], py[2]}))));
    int maxY =
        std::min(image.height - 1, static_cast<int>(std::ceil(std::max({py[0], py[1], py[2]}))));
    auto edge = [&](int i, float x, float y) {
        int j = (i + 1) % 3;
        return (px[j] - px[i]) * (y - py[i]) - (py[j] - py[i]) * (x - px[i]);
    };
    float area = edge(0, px[2], py[2]);
    if (area == 0) return;
    for (int y = minY; y <= maxY; ++y) {
        for (int x = minX; x <= maxX; ++x) {
            // Barycentric weights; all of one sign inside, whichever way the face winds.
            float w0 = edge(1, x + 0.5f, y + 0.5f) / area, w1 = edge(2, x + 0.5f, y + 0.5f) / area,
                  w2 = edge(0, x + 0.5f, y + 0.5f) / area;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            float h = w0 * depth[0] + w1 * depth[1] + w2 * depth[2];
            float& shown = out.height[static_cast<size_t>(y) * image.width + x];
            if (h < shown) continue;
            shown = h;
            for (int c = 0; c < 3; ++c) {
                out.image.At(x, y)[c] = static_cast<std::uint8_t>(colour[c] * 255 + 0.5f);
            }
        }
    }
}

// Faces that look up, the highest one shown at each pixel.
void DrawMesh(Canvas& out, const MeshModel& mesh, const View& view, Placement at, Shading shading) {
    const Vec3 eye{at.x, 150, at.z - 5};
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        Vec3 normal{0, 0, 0}, centre{0, 0, 0};
        float px[3], py[3], depth[3];
        for (int corner = 0; corner < 3; ++corner) {
            Vec3 p = mesh.positions[mesh.faces[f][corner]];
            normal = normal + mesh.normals[mesh.faceNormals[f][corner]];
            Vec3 world{at.x + p.x * at.scale, p.y * at.scale, at.z + p.z * at.scale};
            centre = centre + world * (1.0f / 3);
            px[corner] = view.PixelX(world.x);
            py[corner] = view.PixelY(world.z);
            depth[corner] = world.y;
        }
        normal = Normalized(normal);
        if (normal.y <= 0) continue;
        const Material& m = mesh.materials[mesh.faceMaterials[f]];
        FillTriangle(out, px, py, depth, FaceColour(m, normal, eye - centre, shading));
    }
}

// A window of `image` blown up `factor` times, pixel for pixel, to inspect the game's scale.
Image Enlarge(const Image& image, int left, int top, int size, int factor) {
    Image out = Blank(size * factor, size * factor);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            std::memcpy(out.At(x, y), image.At(left + x / factor, top + y / factor), 4);
        }
    }
    return out;
}

bool WritePng(const std::string& folder, const char* name, const Image& image, std::string& error) {
    std::string path = (std::filesystem::path(folder) / name).string();
    std::string why;
    if (!platform::WritePngFile(path, static_cast<std::uint32_t>(image.width),
                                static_cast<std::uint32_t>(image.height), image.rgba.data(),
                                platform::PngChannels::kRgba, why)) {
        error = "cannot write " + platform::io::ExcerptPath(path) + ": " + why;
        return false;
    }
    return true;
}

}  // namespace

bool WritePreview(const std::string& folder, std::string& error) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) {
        error = "cannot create " + platform::io::ExcerptPath(folder) + ": " + code.message();
        return false;
    }
    const Image top = MakeSkyLevels().front();
    const std::vector<std::uint8_t> blocks = CompressDxt1(top);
    const Image sky = DecodeDxt1(blocks.data(), top.width, top.height);
    const MeshModel bird = BuildBird(), ammo = BuildAmmo();

    // The bird as the game places it: position (400, 400), mesh at +7, doubled.
    const Placement birdAt{407, 407, 2}, ammoAt{419, 402, 2};
    const View close{410, 407.5f, 20, 480, 360};
    Canvas lit(close.width, close.height), flat(close.width, close.height);
    DrawGround(lit.image, sky, close);
    DrawGround(flat.image, sky, close);
    DrawMesh(lit, bird, close, birdAt, Shading::Lit);
    DrawMesh(flat, bird, close, birdAt, Shading::Flat);
    DrawMesh(lit, ammo, close, ammoAt, Shading::Lit);
    DrawMesh(flat, ammo, close, ammoAt, Shading::Flat);

    // What the player sees at 800 x 600: two pixels a unit at the camera's height.
    const View game{400, 400, 2, 800, 600};
    Canvas scene(game.width, game.height);
    DrawGround(scene.image, sky, game);
    const Placement shots[] = {{330, 430, 2}, {460, 370, 2}, {380, 470, 2}, {520, 455, 2},
                               {300, 340, 2}, {430, 330, 2}, {470, 420, 2}};
    for (const Placement& shot : shots) DrawMesh(scene, ammo, game, shot, Shading::Lit);
    DrawMesh(scene, bird, game, birdAt, Shading::Lit);
    DrawMesh(scene, bird, game, {487, 487, 2}, Shading::Lit);  // over a cloud

    return WritePng(folder, "sky.png", sky, error) &&
           WritePng(folder, "bird.png", lit.image, error) &&
           WritePng(folder, "bird_flat.png", flat.image, error) &&
           WritePng(folder, "scene.png", scene.image, error) &&
           WritePng(folder, "scene_bird.png", Enlarge(scene.image, 380, 260, 60, 6), error) &&
           WritePng(folder, "scene_cloud.png", Enlarge(scene.image, 540, 100, 60, 6), error);
}

}  // namespace media
