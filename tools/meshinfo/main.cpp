// veerbird-meshinfo FILE: loads a mesh the way the game does (D3DXLoadMeshFromXW with
// D3DXMESH_MANAGED, then OptimizeInplace with COMPACT | VERTEXCACHE and the adjacency) on a
// device that draws nothing, and prints one JSON object. Exit 1 when the file does not load or
// the output cannot be written, 2 on a usage error.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/tool_device.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/io/wide_text.h"

namespace {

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

std::string Materials(ID3DXBuffer* buffer, DWORD count) {
    std::string out = "[";
    const auto* materials =
        buffer ? static_cast<const D3DXMATERIAL*>(buffer->GetBufferPointer()) : nullptr;
    for (DWORD i = 0; materials && i < count; ++i) {
        const D3DMATERIAL9& m = materials[i].MatD3D;
        if (i > 0) out += ",";
        out += "{\"diffuse\":" + Color(m.Diffuse) + ",\"ambient\":" + Color(m.Ambient) +
               ",\"specular\":" + Color(m.Specular) + ",\"emissive\":" + Color(m.Emissive) +
               ",\"power\":" + Number(m.Power) + ",\"texture\":" +
               (materials[i].pTextureFilename ? Quoted(materials[i].pTextureFilename) : "null") +
               "}";
    }
    return out + "]";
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
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: veerbird-meshinfo FILE\n");
        return 2;
    }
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
    HRESULT hr = D3DXLoadMeshFromXW(platform::io::WideFromUtf8(argv[1]).c_str(), D3DXMESH_MANAGED,
                                    device, &adjacency, &materials, nullptr, &materialCount, &mesh);
    if (SUCCEEDED(hr)) {
        hr = mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_VERTEXCACHE,
                                   static_cast<const DWORD*>(adjacency->GetBufferPointer()),
                                   nullptr, nullptr, nullptr);
        if (FAILED(hr)) {
            std::fprintf(stderr, "%s: OptimizeInplace failed\n",
                         platform::io::ExcerptPath(argv[1]).c_str());
        }
    }
    if (SUCCEEDED(hr)) {
        DWORD subsets = 0;
        mesh->GetAttributeTable(nullptr, &subsets);
        const int written = std::printf(
            "{\"vertices\":%u,\"faces\":%u,\"fvf\":%u,\"materials\":%s,\"subsets\":%u,"
            "\"bounds\":%s}\n",
            static_cast<unsigned>(mesh->GetNumVertices()),
            static_cast<unsigned>(mesh->GetNumFaces()), static_cast<unsigned>(mesh->GetFVF()),
            Materials(materials, materialCount).c_str(), static_cast<unsigned>(subsets),
            Bounds(mesh).c_str());
        // A full disk shows only at the flush or the close, so both are checked.
        const bool flushed = written >= 0 && std::fflush(stdout) == 0;
        const int cause = errno;
        if (std::fclose(stdout) != 0 || !flushed) {
            std::fprintf(stderr, "veerbird-meshinfo: cannot write the output: %s\n",
                         std::strerror(flushed ? errno : cause));
        } else {
            status = 0;
        }
    }
    if (mesh) mesh->Release();
    if (materials) materials->Release();
    if (adjacency) adjacency->Release();
    device->Release();
    return status;
}
