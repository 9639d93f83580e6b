// veerbird-meshinfo [--as NAME] [--beyond-limits] FILE: loads a mesh the way the game does
// (D3DXLoadMeshFromXW's loader with D3DXMESH_MANAGED, then OptimizeInplace with COMPACT |
// VERTEXCACHE and the adjacency) on a device that draws nothing, and prints one JSON object. A
// file named as one of the game's meshes (Bird.X, Ammo.X), or given that role with --as, is held
// to that mesh's limits, so the verdict is the game's; --beyond-limits loads it anyway and says
// so. Exit 1 when the file does not load or the output cannot be written, 2 on a usage error.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/tool_device.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/mesh/xfile.h"
#include "platform/io/game_media.h"
#include "platform/io/wide_text.h"

namespace {

const char kUsage[] = "usage: veerbird-meshinfo [--as Bird.X|Ammo.X] [--beyond-limits] FILE\n";

struct Options {
    const char* file = nullptr;
    const platform::io::GameMediaFile* as = nullptr;  // the game's mesh it is held to, if any
    bool beyondLimits = false;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--as" && i + 1 < argc) {
            options.as = platform::io::FindGameMedia(argv[++i]);
            if (!options.as || options.as->kind != platform::io::MediaKind::Mesh) {
                std::fprintf(stderr, "veerbird-meshinfo: --as takes Bird.X or Ammo.X, not %s\n",
                             platform::io::Excerpt(argv[i]).c_str());
                return false;
            }
        } else if (arg == "--beyond-limits") {
            options.beyondLimits = true;
        } else if (arg.empty() || arg[0] == '-' || options.file) {
            return false;
        } else {
            options.file = argv[i];
        }
    }
    return options.file != nullptr;
}

// Writes to stdout, keeping the first failure: a full disk shows at a write, the flush or the
// close, and everything after it is lost anyway.
class Output {
  public:
    void Put(std::string_view text) {
        if (error_ == 0 && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
            error_ = errno ? errno : EIO;
    }
    // True when everything reached the file; otherwise the message is printed.
    bool Close() {
        if (std::fflush(stdout) != 0 && error_ == 0) error_ = errno;
        if (std::fclose(stdout) != 0 && error_ == 0) error_ = errno;
        if (error_ == 0) return true;
        std::fprintf(stderr, "veerbird-meshinfo: cannot write the output: %s\n",
                     std::strerror(error_));
        return false;
    }

  private:
    int error_ = 0;
};

// Shortest text that reads back as the same float; null for what JSON cannot hold.
std::string Number(float v) {
    if (!std::isfinite(v)) return "null";
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, v);
    return std::string(text, result.ptr);
}

// A JSON string of any bytes: invalid UTF-8 becomes U+FFFD, so the output is always valid.
std::string Quoted(const char* text) {
    const std::string valid = platform::io::WellFormedUtf8(text);
    std::string out = "\"";
    for (const char ch : valid) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string Color(const D3DCOLORVALUE& c) {
    return "[" + Number(c.r) + "," + Number(c.g) + "," + Number(c.b) + "," + Number(c.a) + "]";
}

// One entry per material, as the game gets them; a texture name is written once in "textures"
// and each material that uses it gives its index. The loader hands one copy of a name to every
// use of its material, so a material referred to thousands of times costs its name once.
void Materials(Output& out, ID3DXBuffer* buffer, DWORD count) {
    const auto* materials =
        buffer ? static_cast<const D3DXMATERIAL*>(buffer->GetBufferPointer()) : nullptr;
    std::unordered_map<const char*, std::size_t> textureIndex;
    std::vector<const char*> textures;
    out.Put("\"materials\":[");
    for (DWORD i = 0; materials && i < count; ++i) {
        const D3DMATERIAL9& m = materials[i].MatD3D;
        std::string texture = "null";
        if (const char* name = materials[i].pTextureFilename) {
            const auto [at, added] = textureIndex.emplace(name, textures.size());
            if (added) textures.push_back(name);
            texture = std::to_string(at->second);
        }
        out.Put((i > 0 ? ",{\"diffuse\":" : "{\"diffuse\":") + Color(m.Diffuse) +
                ",\"ambient\":" + Color(m.Ambient) + ",\"specular\":" + Color(m.Specular) +
                ",\"emissive\":" + Color(m.Emissive) + ",\"power\":" + Number(m.Power) +
                ",\"texture\":" + texture + "}");
    }
    out.Put("],\"textures\":[");
    for (std::size_t i = 0; i < textures.size(); ++i) {
        if (i > 0) out.Put(",");
        out.Put(Quoted(textures[i]));
    }
    out.Put("]");
}

std::string Bounds(ID3DXMesh* mesh) {
    void* data = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return "null";
    float low[3] = {INFINITY, INFINITY, INFINITY};
    float high[3] = {-INFINITY, -INFINITY, -INFINITY};
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
        float p[3];
        std::memcpy(p, bytes + static_cast<size_t>(v) * mesh->GetNumBytesPerVertex(), sizeof p);
        for (int i = 0; i < 3; ++i) {
            low[i] = std::fmin(low[i], p[i]);
            high[i] = std::fmax(high[i], p[i]);
        }
    }
    mesh->UnlockVertexBuffer();
    return "[[" + Number(low[0]) + "," + Number(low[1]) + "," + Number(low[2]) + "],[" +
           Number(high[0]) + "," + Number(high[1]) + "," + Number(high[2]) + "]]";
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string file = options.file;
    const std::string shown = platform::io::ExcerptPath(file);
    const platform::io::GameMediaFile* game =
        options.as ? options.as : platform::GameMeshNamed(file);
    std::string deviceError;
    IDirect3DDevice9* device = platform::CreateToolDevice(&deviceError);
    if (!device) {
        std::fprintf(stderr, "veerbird-meshinfo: %s\n", deviceError.c_str());
        return 1;
    }
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD materialCount = 0;
    ID3DXMesh* mesh = nullptr;
    int status = 1;
    std::string beyond;
    HRESULT hr = platform::LoadMeshFromXFile(
        file, D3DXMESH_MANAGED, device, &adjacency, &materials, nullptr, &materialCount, &mesh,
        game ? &game->mesh : nullptr, options.beyondLimits ? &beyond : nullptr);
    if (!beyond.empty()) {
        std::fprintf(stderr, "%s: %s; the game would refuse it (loaded for --beyond-limits)\n",
                     shown.c_str(), beyond.c_str());
    }
    if (SUCCEEDED(hr)) {
        hr = mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_VERTEXCACHE,
                                   static_cast<const DWORD*>(adjacency->GetBufferPointer()),
                                   nullptr, nullptr, nullptr);
        if (FAILED(hr)) std::fprintf(stderr, "%s: OptimizeInplace failed\n", shown.c_str());
    }
    if (SUCCEEDED(hr)) {
        DWORD subsets = 0;
        mesh->GetAttributeTable(nullptr, &subsets);
        Output out;
        out.Put("{\"vertices\":" + std::to_string(mesh->GetNumVertices()) +
                ",\"faces\":" + std::to_string(mesh->GetNumFaces()) +
                ",\"fvf\":" + std::to_string(mesh->GetFVF()) + ",");
        Materials(out, materials, materialCount);
        out.Put(",\"subsets\":" + std::to_string(subsets) + ",\"bounds\":" + Bounds(mesh) +
                ",\"as\":" + (game ? Quoted(game->name) : "null") +
                ",\"withinLimits\":" + (beyond.empty() ? "true" : "false") + "}\n");
        if (out.Close()) status = 0;
    }
    if (mesh) mesh->Release();
    if (materials) materials->Release();
    if (adjacency) adjacency->Release();
    device->Release();
    return status;
}
