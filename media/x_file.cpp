/*
 * Builds the text of a mesh file in one string in memory and returns it to the caller. WriteXText
 * fixes the order of the sections, and each helper adds its part to the end of the same string, so
 * the order of calls is the order in the result. List lengths are taken from the vectors
 * themselves and written ahead of their records.
 */
#include "media/x_file.h"

#include <cstdarg>
#include <cstdio>

#include "platform/log/log.h"

namespace media {
namespace {

// Six decimals: printf rounds exactly, so the text is the same on every machine.
void Append(std::string& out, const char* format, ...) VEERBIRD_LOG_PRINTF(2, 3);
void Append(std::string& out, const char* format, ...) {
    // One call adds at most 255 characters, because vsnprintf cuts longer text to fit. Format one
    // short line at a time.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

// Arrays of records end each record with ';', separate records with ',' and end the array
// with ';'.
const char* Separator(size_t i, size_t count) {
    // For three records this gives ",", "," and ";". Comparing i + 1 avoids count - 1, which would
    // wrap for a count of zero.
    return i + 1 < count ? "," : ";";
}

void AppendVectors(std::string& out, const std::vector<Vec3>& vectors, const char* indent) {
    Append(out, "%s%zu;\n", indent, vectors.size());
    for (size_t i = 0; i < vectors.size(); ++i) {
        // Adding zero turns -0 into 0, which reads better.
        const Vec3 v{vectors[i].x + 0.0f, vectors[i].y + 0.0f, vectors[i].z + 0.0f};
        Append(out, "%s%.6f;%.6f;%.6f;%s\n", indent, v.x, v.y, v.z, Separator(i, vectors.size()));
    }
}

void AppendFaces(std::string& out, const std::vector<Triangle>& faces, const char* indent) {
    Append(out, "%s%zu;\n", indent, faces.size());
    for (size_t i = 0; i < faces.size(); ++i) {
        const Triangle& f = faces[i];
        // The leading 3 is the number of corners. A last face {0, 1, 2} comes out as "3;0,1,2;;".
        Append(out, "%s3;%u,%u,%u;%s\n", indent, f[0], f[1], f[2], Separator(i, faces.size()));
    }
}

void AppendMaterials(std::string& out, const MeshModel& mesh) {
    out += "  MeshMaterialList {\n";
    Append(out, "    %zu;\n", mesh.materials.size());
    // One material index per face follows, each counting from 0 into the Material blocks written
    // after the list.
    Append(out, "    %zu;\n", mesh.faceMaterials.size());
    for (size_t i = 0; i < mesh.faceMaterials.size(); ++i) {
        // A list of plain numbers ends with a single ';'.
        Append(out, "    %u%s\n", mesh.faceMaterials[i],
               i + 1 < mesh.faceMaterials.size() ? "," : ";");
    }
    for (const Material& m : mesh.materials) {
        Append(out, "    Material %s {\n", m.name.c_str());
        // A colour ends with two semicolons, one closing its last number and one closing the
        // colour as a member. Power is a bare number and takes one.
        Append(out, "      %.6f;%.6f;%.6f;%.6f;;\n", m.faceColor[0], m.faceColor[1], m.faceColor[2],
               m.faceColor[3]);
        Append(out, "      %.6f;\n", m.power);
        Append(out, "      %.6f;%.6f;%.6f;;\n", m.specular[0], m.specular[1], m.specular[2]);
        Append(out, "      %.6f;%.6f;%.6f;;\n", m.emissive[0], m.emissive[1], m.emissive[2]);
        out += "    }\n";
    }
    out += "  }\n";
}

}  // namespace

std::string WriteXText(const MeshModel& mesh) {
    // The fixed 16-character header: format version 3.3, text encoding, 32-bit floats.
    std::string out = "xof 0303txt 0032\n\n";
    Append(out, "Mesh %s {\n", mesh.name.c_str());
    AppendVectors(out, mesh.positions, "  ");
    AppendFaces(out, mesh.faces, "  ");
    out += "\n";
    AppendMaterials(out, mesh);
    out += "\n  MeshNormals {\n";
    AppendVectors(out, mesh.normals, "    ");
    // Normals have their own face list, so a corner may use a different index for its normal than
    // for its position.
    AppendFaces(out, mesh.faceNormals, "    ");
    out += "  }\n";
    if (!mesh.texCoords.empty()) {
        out += "\n  MeshTextureCoords {\n";
        Append(out, "    %zu;\n", mesh.texCoords.size());
        for (size_t i = 0; i < mesh.texCoords.size(); ++i) {
            const Vec2& t = mesh.texCoords[i];
            // Seven decimals keep 4/512 exact.
            Append(out, "    %.7f;%.7f;%s\n", t.u, t.v, Separator(i, mesh.texCoords.size()));
        }
        out += "  }\n";
    }
    out += "}\n";
    return out;
}

}  // namespace media
