#include "platform/d3dx9/mesh/xfile_parse.h"

#include <strings.h>
#include <cstring>

#include "platform/d3dx9/mesh/xfile.h"
#include "platform/log/log.h"

namespace platform::xfile {

namespace {

// Template names are matched without regard to case: exporters write "TextureFileName" too.
bool Is(std::string_view name, const char* type) {
    return name.size() == std::strlen(type) && strncasecmp(name.data(), type, name.size()) == 0;
}

class Parser {
  public:
    Parser(Tokenizer& tokens, const io::MeshLimits* game) : t_(tokens), game_(game) {}

    XScene Run() {
        while (t_.Peek() != TokenKind::End) {
            if (t_.Peek() == TokenKind::OpenBrace) {
                t_.Skip();
                t_.SkipBlock();
                continue;
            }
            const std::string_view type = t_.ReadName("a data object or template");
            if (Is(type, "template")) {
                t_.ReadName("the template's name");
                t_.Expect(TokenKind::OpenBrace, "'{' after the template's name");
                t_.SkipBlock();
            } else if (Is(type, "Material")) {
                CountMaterial();
                std::string name = OpenObject();
                XMaterial material = Material();
                scene_.namedMaterials.emplace_back(std::move(name), std::move(material));
            } else {
                FrameChild(type);
            }
        }
        ApplyFrameTransforms();
        return std::move(scene_);
    }

  private:
    // A Frame as read: its parent (or -1 at the top) and its FrameTransformMatrix in locals_ (or
    // -1). Eight bytes a frame, so that a file of empty frames costs no more than its size.
    struct FrameNode {
        std::int32_t parent;
        std::int32_t local;
    };

    // Each mesh gets the product of its frames' matrices, innermost first. Parents are read
    // before their children, so one pass in reading order turns each local matrix into the
    // whole transform above it, whatever the depth.
    void ApplyFrameTransforms() {
        std::vector<std::int32_t> nearest(frames_.size(), -1);  // innermost frame with a matrix
        for (std::size_t f = 0; f < frames_.size(); ++f) {
            const FrameNode& node = frames_[f];
            const std::int32_t above = node.parent >= 0 ? nearest[node.parent] : -1;
            if (node.local < 0) {
                nearest[f] = above;
                continue;
            }
            if (above >= 0)
                locals_[node.local] = locals_[node.local] * locals_[frames_[above].local];
            nearest[f] = static_cast<std::int32_t>(f);
        }
        for (std::size_t m = 0; m < scene_.meshes.size(); ++m) {
            const std::int32_t frame = meshFrames_[m];
            const std::int32_t with = frame >= 0 ? nearest[frame] : -1;
            if (with < 0) continue;
            scene_.meshes[m].transform = locals_[frames_[with].local];
            scene_.meshes[m].hasTransform = true;
        }
    }

    void CountMaterial() {
        if (++materialCount_ > kMeshMaterialLimit) {
            t_.Fail(log::Format("more than %u materials", kMeshMaterialLimit));
        }
    }

    void CheckTriangles() {
        if (game_) {
            const std::string beyond = BeyondGameLimits(*game_, triangles_, 0, 0.0f);
            if (!beyond.empty()) t_.Fail(beyond);
        }
        if (triangles_ > kMeshTriangleLimit) {
            t_.Fail(log::Format("more than %u triangles", kMeshTriangleLimit));
        }
    }

    // Each of these objects once per mesh: a second one would be read again at the cost of the
    // whole mesh while being spelt in a few bytes.
    void Once(bool& seen, std::string_view type) {
        if (seen) t_.Fail("a second " + std::string(type) + " in one mesh");
        seen = true;
    }

    // Reads the optional name and GUID of a data object and its opening brace.
    std::string OpenObject() {
        std::string name;
        if (t_.Peek() == TokenKind::Name) name = std::string(t_.ReadName("a name"));
        if (t_.Peek() == TokenKind::Guid) t_.Skip();
        t_.Expect(TokenKind::OpenBrace, "'{'");
        return name;
    }

    void SkipObject() {
        OpenObject();
        t_.SkipBlock();
    }

    // Nested objects we do not use, up to and including the closing brace.
    void SkipRest() {
        for (;;) {
            const TokenKind kind = t_.Peek();
            if (kind == TokenKind::CloseBrace) {
                t_.Skip();
                return;
            }
            if (kind == TokenKind::OpenBrace) {
                t_.Skip();
                t_.SkipBlock();
            } else if (kind == TokenKind::Name) {
                t_.Skip();
                SkipObject();
            } else {
                t_.Expect(TokenKind::CloseBrace, "a nested object or '}'");
            }
        }
    }

    // A Mesh, a Frame, or an object we skip, inside a frame or at the top.
    void FrameChild(std::string_view type) {
        if (Is(type, "Mesh")) {
            OpenObject();
            Mesh();
        } else if (Is(type, "Frame")) {
            OpenObject();
            Frame();
        } else {
            SkipObject();
        }
    }

    // Recursion is bounded by the tokenizer's nesting limit: each frame opens a brace.
    void Frame() {
        const auto self = static_cast<std::int32_t>(frames_.size());
        frames_.push_back({currentFrame_, -1});
        const std::int32_t outer = currentFrame_;
        currentFrame_ = self;
        for (;;) {
            const TokenKind kind = t_.Peek();
            if (kind == TokenKind::CloseBrace) {
                t_.Skip();
                break;
            }
            if (kind == TokenKind::OpenBrace) {  // a reference to a mesh elsewhere: not instanced
                t_.Skip();
                t_.SkipBlock();
                continue;
            }
            const std::string_view type = t_.ReadName("a nested object or '}'");
            if (Is(type, "FrameTransformMatrix")) {
                OpenObject();
                // The matrix may come after the meshes too; a second one replaces the first.
                if (frames_[self].local < 0) {
                    frames_[self].local = static_cast<std::int32_t>(locals_.size());
                    locals_.emplace_back();
                }
                D3DXMATRIX& local = locals_[frames_[self].local];
                for (int i = 0; i < 16; ++i)
                    local.m[i / 4][i % 4] = t_.ReadFloat("a matrix element");
                SkipRest();
            } else {
                FrameChild(type);
            }
        }
        currentFrame_ = outer;
    }

    D3DXVECTOR3 Vector(const char* what) {
        D3DXVECTOR3 v;
        v.x = t_.ReadFloat(what);
        v.y = t_.ReadFloat(what);
        v.z = t_.ReadFloat(what);
        return v;
    }

    void Mesh() {
        if (scene_.meshes.size() == kMeshCountLimit) {
            t_.Fail(log::Format("more than %u meshes", kMeshCountLimit));
        }
        XMesh mesh;
        const std::uint32_t vertexCount = t_.ReadUInt("the vertex count");
        t_.CheckCount(vertexCount, 3, "vertices");
        mesh.positions.reserve(vertexCount);
        for (std::uint32_t v = 0; v < vertexCount; ++v)
            mesh.positions.push_back(Vector("a vertex"));
        const std::uint32_t faceCount = t_.ReadUInt("the face count");
        t_.CheckCount(faceCount, 4, "faces");
        mesh.faceSizes.reserve(faceCount);
        mesh.corners.reserve(static_cast<std::size_t>(faceCount) * 3);
        for (std::uint32_t f = 0; f < faceCount; ++f) {
            const std::uint32_t size = t_.ReadUInt("a face's corner count");
            if (size < 3) t_.Fail(log::Format("face %u has %u corners", f, size));
            t_.CheckCount(size, 1, "corners");
            triangles_ += size - 2;
            CheckTriangles();
            mesh.faceSizes.push_back(size);
            for (std::uint32_t c = 0; c < size; ++c) {
                const std::uint32_t index = t_.ReadUInt("a vertex index");
                if (index >= vertexCount) {
                    t_.Fail(log::Format("face %u uses vertex %u of %u", f, index, vertexCount));
                }
                mesh.corners.push_back(index);
            }
        }
        bool listSeen = false;
        for (;;) {
            const TokenKind kind = t_.Peek();
            if (kind == TokenKind::CloseBrace) {
                t_.Skip();
                break;
            }
            if (kind == TokenKind::OpenBrace) {
                t_.Skip();
                t_.SkipBlock();
                continue;
            }
            const std::string_view type = t_.ReadName("a nested object or '}'");
            if (Is(type, "MeshNormals")) {
                Once(mesh.hasNormals, type);
                OpenObject();
                Normals(mesh);
            } else if (Is(type, "MeshTextureCoords")) {
                Once(mesh.hasTexCoords, type);
                OpenObject();
                TexCoords(mesh);
            } else if (Is(type, "MeshVertexColors")) {
                Once(mesh.hasColors, type);
                OpenObject();
                Colors(mesh);
            } else if (Is(type, "MeshMaterialList")) {
                Once(listSeen, type);
                OpenObject();
                MaterialList(mesh);
            } else {
                SkipObject();
            }
        }
        scene_.meshes.push_back(std::move(mesh));
        meshFrames_.push_back(currentFrame_);
    }

    void Normals(XMesh& mesh) {
        const std::uint32_t count = t_.ReadUInt("the normal count");
        t_.CheckCount(count, 3, "normals");
        mesh.normals.reserve(count);
        for (std::uint32_t n = 0; n < count; ++n) mesh.normals.push_back(Vector("a normal"));
        const std::uint32_t faceCount = t_.ReadUInt("the normal face count");
        if (faceCount != mesh.faceSizes.size()) {
            t_.Fail(log::Format("MeshNormals has %u faces, the mesh %zu", faceCount,
                                mesh.faceSizes.size()));
        }
        mesh.normalCorners.reserve(mesh.corners.size());
        for (std::uint32_t f = 0; f < faceCount; ++f) {
            const std::uint32_t size = t_.ReadUInt("a normal face's corner count");
            if (size != mesh.faceSizes[f]) {
                t_.Fail(log::Format("normal face %u has %u corners, the face %u", f, size,
                                    mesh.faceSizes[f]));
            }
            for (std::uint32_t c = 0; c < size; ++c) {
                const std::uint32_t index = t_.ReadUInt("a normal index");
                if (index >= count)
                    t_.Fail(log::Format("normal face %u uses normal %u of %u", f, index, count));
                mesh.normalCorners.push_back(index);
            }
        }
        SkipRest();
    }

    void TexCoords(XMesh& mesh) {
        const std::uint32_t count = t_.ReadUInt("the texture coordinate count");
        if (count != mesh.positions.size()) {
            t_.Fail(log::Format("%u texture coordinates for %zu vertices", count,
                                mesh.positions.size()));
        }
        t_.CheckCount(count, 2, "texture coordinates");
        mesh.texCoords.reserve(static_cast<std::size_t>(count) * 2);
        for (std::uint64_t i = 0; i < std::uint64_t{count} * 2; ++i) {
            mesh.texCoords.push_back(t_.ReadFloat("a texture coordinate"));
        }
        SkipRest();
    }

    void Colors(XMesh& mesh) {
        const std::uint32_t count = t_.ReadUInt("the vertex colour count");
        t_.CheckCount(count, 5, "vertex colours");
        mesh.colors.assign(mesh.positions.size(), 0xFFFFFFFFu);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t index = t_.ReadUInt("a vertex colour's index");
            if (index >= mesh.positions.size()) {
                t_.Fail(log::Format("vertex colour %u is for vertex %u of %zu", i, index,
                                    mesh.positions.size()));
            }
            D3DXCOLOR color;
            color.r = t_.ReadFloat("a colour");
            color.g = t_.ReadFloat("a colour");
            color.b = t_.ReadFloat("a colour");
            color.a = t_.ReadFloat("a colour");
            mesh.colors[index] = static_cast<D3DCOLOR>(color);
        }
        SkipRest();
    }

    void MaterialList(XMesh& mesh) {
        const std::uint32_t materialCount = t_.ReadUInt("the material count");
        const std::uint32_t indexCount = t_.ReadUInt("the face index count");
        const std::size_t faceCount = mesh.faceSizes.size();
        if (indexCount > faceCount) {
            t_.Fail(log::Format("%u material indices for %zu faces", indexCount, faceCount));
        }
        mesh.faceMaterials.assign(faceCount, 0);
        for (std::uint32_t f = 0; f < indexCount; ++f) {
            const std::uint32_t index = t_.ReadUInt("a material index");
            if (index >= materialCount) {
                t_.Fail(log::Format("face %u uses material %u of %u", f, index, materialCount));
            }
            mesh.faceMaterials[f] = index;
        }
        // Some exporters write fewer indices than faces: the last one holds for the rest.
        for (std::size_t f = indexCount; indexCount > 0 && f < faceCount; ++f) {
            mesh.faceMaterials[f] = mesh.faceMaterials[indexCount - 1];
        }
        for (;;) {
            const TokenKind kind = t_.Peek();
            if (kind == TokenKind::CloseBrace) break;
            if (kind == TokenKind::OpenBrace) {
                CountMaterial();
                XMaterialSlot slot;
                slot.isReference = true;
                slot.where = t_.At("");
                t_.Skip();
                if (t_.Peek() == TokenKind::Name) slot.name = std::string(t_.ReadName("a name"));
                if (t_.Peek() == TokenKind::Guid) t_.Skip();
                t_.Expect(TokenKind::CloseBrace, "'}' after a material reference");
                if (slot.name.empty()) t_.Fail("material reference without a name");
                mesh.materials.push_back(std::move(slot));
                continue;
            }
            const std::string_view type = t_.ReadName("a material or '}'");
            if (Is(type, "Material")) {
                CountMaterial();
                XMaterialSlot slot;
                slot.name = OpenObject();
                slot.material = Material();
                mesh.materials.push_back(std::move(slot));
            } else {
                SkipObject();
            }
        }
        if (mesh.materials.size() != materialCount) {
            t_.Fail(log::Format("MeshMaterialList declares %u materials and holds %zu",
                                materialCount, mesh.materials.size()));
        }
        t_.Skip();
        mesh.hasMaterialList = materialCount > 0;
    }

    XMaterial Material() {
        XMaterial result;
        D3DMATERIAL9& m = result.material;
        m.Diffuse.r = t_.ReadFloat("a colour");
        m.Diffuse.g = t_.ReadFloat("a colour");
        m.Diffuse.b = t_.ReadFloat("a colour");
        m.Diffuse.a = t_.ReadFloat("a colour");
        m.Power = t_.ReadFloat("the power");
        m.Specular.r = t_.ReadFloat("a colour");
        m.Specular.g = t_.ReadFloat("a colour");
        m.Specular.b = t_.ReadFloat("a colour");
        m.Specular.a = 1.0f;
        m.Emissive.r = t_.ReadFloat("a colour");
        m.Emissive.g = t_.ReadFloat("a colour");
        m.Emissive.b = t_.ReadFloat("a colour");
        m.Emissive.a = 1.0f;
        m.Ambient = {0.0f, 0.0f, 0.0f, 1.0f};
        for (;;) {
            const TokenKind kind = t_.Peek();
            if (kind == TokenKind::CloseBrace) {
                t_.Skip();
                break;
            }
            if (kind == TokenKind::Name && Is(t_.ReadName("a nested object"), "TextureFilename")) {
                OpenObject();
                result.texture = t_.ReadString("a texture file name");
                result.hasTexture = true;
                t_.SkipBlock();
            } else if (kind == TokenKind::Name) {
                SkipObject();
            } else if (kind == TokenKind::OpenBrace) {
                t_.Skip();
                t_.SkipBlock();
            } else {
                t_.Expect(TokenKind::CloseBrace, "a nested object or '}'");
            }
        }
        return result;
    }

    Tokenizer& t_;
    const io::MeshLimits* game_;
    XScene scene_;
    std::vector<FrameNode> frames_;
    std::vector<D3DXMATRIX> locals_;
    std::vector<std::int32_t> meshFrames_;  // per mesh, the frame it is in, or -1
    std::int32_t currentFrame_ = -1;
    std::uint32_t materialCount_ = 0;
    std::uint64_t triangles_ = 0;  // of every mesh so far, once polygons are fans
};

}  // namespace

std::string BeyondGameLimits(const io::MeshLimits& game, std::uint64_t triangles,
                             std::uint64_t materials, float reach) {
    if (triangles > game.triangles) {
        return log::Format("more than %u triangles, the most %s may have", game.triangles,
                           game.role);
    }
    if (game.materials > 0 && materials > game.materials) {
        return log::Format("more than %u materials, the most %s may have", game.materials,
                           game.role);
    }
    if (reach > game.reach) {
        return log::Format("a vertex %g units from the origin, more than the %g %s may reach",
                           static_cast<double>(reach), static_cast<double>(game.reach), game.role);
    }
    return "";
}

XScene ParseScene(Tokenizer& tokens, const io::MeshLimits* game) {
    return Parser(tokens, game).Run();
}

}  // namespace platform::xfile
