#include "platform/d3dx9/mesh/xfile_parse.h"

#include <strings.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace platform::xfile {

namespace {

// Template names are matched without regard to case: exporters write "TextureFileName" too.
bool Is(std::string_view name, const char* type) {
    return name.size() == std::strlen(type) && strncasecmp(name.data(), type, name.size()) == 0;
}

class Parser {
  public:
    explicit Parser(Tokenizer& tokens) : t_(tokens) {}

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
                std::string name = OpenObject();
                XMaterial material = Material();
                scene_.namedMaterials.emplace_back(std::move(name), std::move(material));
            } else {
                FrameChild(type);
            }
        }
        return std::move(scene_);
    }

  private:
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

    void Frame() {
        const std::size_t first = scene_.meshes.size();
        D3DXMATRIX local;
        bool hasLocal = false;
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
                for (int i = 0; i < 16; ++i)
                    local.m[i / 4][i % 4] = t_.ReadFloat("a matrix element");
                hasLocal = true;
                SkipRest();
            } else {
                FrameChild(type);
            }
        }
        // Applied when the frame closes, so that the matrix may come after the meshes too; inner
        // frames close first, so each mesh gets its own transforms before its parents'.
        if (!hasLocal) return;
        for (std::size_t i = first; i < scene_.meshes.size(); ++i) {
            XMesh& mesh = scene_.meshes[i];
            mesh.transform = mesh.hasTransform ? mesh.transform * local : local;
            mesh.hasTransform = true;
        }
    }

    D3DXVECTOR3 Vector(const char* what) {
        D3DXVECTOR3 v;
        v.x = t_.ReadFloat(what);
        v.y = t_.ReadFloat(what);
        v.z = t_.ReadFloat(what);
        return v;
    }

    void Mesh() {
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
            if (size < 3) t_.Fail(Format("face %u has %u corners", f, size));
            t_.CheckCount(size, 1, "corners");
            mesh.faceSizes.push_back(size);
            for (std::uint32_t c = 0; c < size; ++c) {
                const std::uint32_t index = t_.ReadUInt("a vertex index");
                if (index >= vertexCount) {
                    t_.Fail(Format("face %u uses vertex %u of %u", f, index, vertexCount));
                }
                mesh.corners.push_back(index);
            }
        }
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
                OpenObject();
                Normals(mesh);
            } else if (Is(type, "MeshTextureCoords")) {
                OpenObject();
                TexCoords(mesh);
            } else if (Is(type, "MeshVertexColors")) {
                OpenObject();
                Colors(mesh);
            } else if (Is(type, "MeshMaterialList")) {
                OpenObject();
                MaterialList(mesh);
            } else {
                SkipObject();
            }
        }
        scene_.meshes.push_back(std::move(mesh));
    }

    void Normals(XMesh& mesh) {
        const std::uint32_t count = t_.ReadUInt("the normal count");
        t_.CheckCount(count, 3, "normals");
        mesh.normals.clear();
        mesh.normals.reserve(count);
        for (std::uint32_t n = 0; n < count; ++n) mesh.normals.push_back(Vector("a normal"));
        const std::uint32_t faceCount = t_.ReadUInt("the normal face count");
        if (faceCount != mesh.faceSizes.size()) {
            t_.Fail(
                Format("MeshNormals has %u faces, the mesh %zu", faceCount, mesh.faceSizes.size()));
        }
        mesh.normalCorners.clear();
        mesh.normalCorners.reserve(mesh.corners.size());
        for (std::uint32_t f = 0; f < faceCount; ++f) {
            const std::uint32_t size = t_.ReadUInt("a normal face's corner count");
            if (size != mesh.faceSizes[f]) {
                t_.Fail(Format("normal face %u has %u corners, the face %u", f, size,
                               mesh.faceSizes[f]));
            }
            for (std::uint32_t c = 0; c < size; ++c) {
                const std::uint32_t index = t_.ReadUInt("a normal index");
                if (index >= count)
                    t_.Fail(Format("normal face %u uses normal %u of %u", f, index, count));
                mesh.normalCorners.push_back(index);
            }
        }
        mesh.hasNormals = true;
        SkipRest();
    }

    void TexCoords(XMesh& mesh) {
        const std::uint32_t count = t_.ReadUInt("the texture coordinate count");
        if (count != mesh.positions.size()) {
            t_.Fail(
                Format("%u texture coordinates for %zu vertices", count, mesh.positions.size()));
        }
        mesh.texCoords.clear();
        mesh.texCoords.reserve(static_cast<std::size_t>(count) * 2);
        for (std::uint32_t i = 0; i < count * 2; ++i) {
            mesh.texCoords.push_back(t_.ReadFloat("a texture coordinate"));
        }
        mesh.hasTexCoords = true;
        SkipRest();
    }

    void Colors(XMesh& mesh) {
        const std::uint32_t count = t_.ReadUInt("the vertex colour count");
        t_.CheckCount(count, 5, "vertex colours");
        mesh.colors.assign(mesh.positions.size(), 0xFFFFFFFFu);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t index = t_.ReadUInt("a vertex colour's index");
            if (index >= mesh.positions.size()) {
                t_.Fail(Format("vertex colour %u is for vertex %u of %zu", i, index,
                               mesh.positions.size()));
            }
            D3DXCOLOR color;
            color.r = t_.ReadFloat("a colour");
            color.g = t_.ReadFloat("a colour");
            color.b = t_.ReadFloat("a colour");
            color.a = t_.ReadFloat("a colour");
            mesh.colors[index] = static_cast<D3DCOLOR>(color);
        }
        mesh.hasColors = true;
        SkipRest();
    }

    void MaterialList(XMesh& mesh) {
        const std::uint32_t materialCount = t_.ReadUInt("the material count");
        const std::uint32_t indexCount = t_.ReadUInt("the face index count");
        const std::size_t faceCount = mesh.faceSizes.size();
        if (indexCount > faceCount) {
            t_.Fail(Format("%u material indices for %zu faces", indexCount, faceCount));
        }
        mesh.faceMaterials.assign(faceCount, 0);
        for (std::uint32_t f = 0; f < indexCount; ++f) {
            const std::uint32_t index = t_.ReadUInt("a material index");
            if (index >= materialCount) {
                t_.Fail(Format("face %u uses material %u of %u", f, index, materialCount));
            }
            mesh.faceMaterials[f] = index;
        }
        // Some exporters write fewer indices than faces: the last one holds for the rest.
        for (std::size_t f = indexCount; indexCount > 0 && f < faceCount; ++f) {
            mesh.faceMaterials[f] = mesh.faceMaterials[indexCount - 1];
        }
        mesh.materials.clear();
        for (;;) {
            const TokenKind kind = t_.Peek();
            if (kind == TokenKind::CloseBrace) break;
            if (kind == TokenKind::OpenBrace) {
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
                XMaterialSlot slot;
                slot.name = OpenObject();
                slot.material = Material();
                mesh.materials.push_back(std::move(slot));
            } else {
                SkipObject();
            }
        }
        if (mesh.materials.size() != materialCount) {
            t_.Fail(Format("MeshMaterialList declares %u materials and holds %zu", materialCount,
                           mesh.materials.size()));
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
    XScene scene_;
};

}  // namespace

XScene ParseScene(Tokenizer& tokens) {
    return Parser(tokens).Run();
}

}  // namespace platform::xfile
