#include "bench/floor/floor_renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace floor_bench {

namespace {

// Direct3D's clip depth runs 0..w, GL's -w..w. TEXTURED: the game draws the projectiles with
// the sky still bound, so their pixels sample it too; the bird's do not.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 offset;
layout(location = 3) in vec2 uv;
uniform mat4 viewProjection;
uniform vec4 colour;
out vec4 lit;
out vec2 texel;
void main() {
    gl_Position = viewProjection * vec4(position * 2.0 + vec3(offset.x, 0.0, offset.y), 1.0);
    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
    float diffuse = max(dot(normalize(normal), vec3(-1.0, 0.0, 0.0)), 0.0);
    lit = vec4(colour.rgb * (0.4 + diffuse), colour.a);
    texel = TEXTURED ? uv : vec2(0.0);
})";
const char* kMeshFragment = R"(
uniform sampler2D image;
in vec4 lit;
in vec2 texel;
out vec4 colour;
void main() { colour = TEXTURED ? lit * texture(image, texel) : lit; })";
const std::string kUntextured = "#version 330 core\nconst bool TEXTURED = false;\n";
const std::string kTextured = "#version 330 core\nconst bool TEXTURED = true;\n";
// The sky is lit per vertex with a specular term, as the game's ground is, so that each of its
// pixels interpolates and adds as many colours as the game's; the picture need not match.
const char* kSkyVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
uniform mat4 worldViewProjection;
out vec2 texel;
out vec4 lit;
out vec3 shine;
void main() {
    gl_Position = worldViewProjection * vec4(position, 1.0);
    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
    texel = uv;
    vec3 toLight = normalize(vec3(0.3, 1.0, 0.2));
    vec3 toEye = normalize(vec3(0.0, 2.0, 0.0) - position);
    float nh = max(normalize(toEye + toLight).y, 0.0);
    lit = vec4(vec3(0.4 + toLight.y * 0.6), 1.0);
    shine = vec3(0.3) * pow(nh, 8.0);
})";
const char* kSkyFragment = R"(#version 330 core
uniform sampler2D image;
in vec2 texel;
in vec4 lit;
in vec3 shine;
out vec4 colour;
void main() {
    vec4 t = texture(image, texel);
    colour = vec4(min(t.rgb * lit.rgb + shine, vec3(1.0)), t.a * lit.a);
})";
const char* kTextVertex = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
out vec2 texel;
void main() {
    gl_Position = vec4(position.x / 400.0 - 1.0, 1.0 - position.y / 300.0, 0.0, 1.0);
    texel = uv;
})";
const char* kTexturedFragment = R"(#version 330 core
uniform sampler2D image;
in vec2 texel;
out vec4 colour;
void main() { colour = texture(image, texel); })";

// The ground quad as the game lays it, as a strip: x, y, z, u, v.
constexpr float kSkyStrip[4][5] = {
    {-1, 0, 1, 0, 0}, {-1, 0, -1, 0, 1}, {1, 0, 1, 1, 0}, {1, 0, -1, 1, 1}};

// a * b for Direct3D's row-vector matrices.
void Multiply(const float* a, const float* b, float* out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
}

GLuint Texture(const FloorImage& image, GLenum filter) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image.width),
                 static_cast<GLsizei>(image.height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    return texture;
}

// Each level below the bound texture's top one, a 2 x 2 average of the one above, as the game's
// file carries them ready made.
void UploadLowerLevels(const FloorImage& top) {
    std::vector<std::uint8_t> above = top.rgba, below;
    std::uint32_t w = top.width, h = top.height;
    for (GLint level = 1; w > 1 || h > 1; ++level) {
        const std::uint32_t nw = std::max(w / 2, 1u), nh = std::max(h / 2, 1u);
        below.assign(static_cast<std::size_t>(nw) * nh * 4, 0);
        for (std::uint32_t y = 0; y < nh; ++y)
            for (std::uint32_t x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c) {
                    const auto at = [&](std::uint32_t sx, std::uint32_t sy) {
                        return above[(std::min(sy, h - 1) * w + std::min(sx, w - 1)) * 4 + c];
                    };
                    below[(y * nw + x) * 4 + c] = static_cast<std::uint8_t>(
                        (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                         at(2 * x + 1, 2 * y + 1) + 2) /
                        4);
                }
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, static_cast<GLsizei>(nw),
                     static_cast<GLsizei>(nh), 0, GL_RGBA, GL_UNSIGNED_BYTE, below.data());
        above.swap(below);
        w = nw;
        h = nh;
    }
}

}  // namespace

FloorRenderer::FloorRenderer(const FloorAssets& assets, int width, int height)
    : width_(width), height_(height), assets_(assets) {
    window_ = SDL_CreateWindow("veerbird floor", 0, 0, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error_ = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
        return;
    }
    MakeCurrent();
    SDL_GL_SetSwapInterval(0);
    meshProgram_ =
        Program((kUntextured + kMeshVertex).c_str(), (kUntextured + kMeshFragment).c_str());
    ammoProgram_ = Program((kTextured + kMeshVertex).c_str(), (kTextured + kMeshFragment).c_str());
    skyProgram_ = Program(kSkyVertex, kSkyFragment);
    textProgram_ = Program(kTextVertex, kTexturedFragment);
    if (!meshProgram_ || !ammoProgram_ || !skyProgram_ || !textProgram_) return;
    meshViewProjection_ = glGetUniformLocation(meshProgram_, "viewProjection");
    meshColour_ = glGetUniformLocation(meshProgram_, "colour");
    ammoViewProjection_ = glGetUniformLocation(ammoProgram_, "viewProjection");
    ammoColour_ = glGetUniformLocation(ammoProgram_, "colour");
    skyMatrix_ = glGetUniformLocation(skyProgram_, "worldViewProjection");

    glGenBuffers(1, &instances_);
    UploadMesh(assets.ammo, ammo_, true);
    UploadMesh(assets.bird, bird_, false);

    GLuint skyVertices = 0;
    glGenVertexArrays(1, &skyVao_);
    glBindVertexArray(skyVao_);
    glGenBuffers(1, &skyVertices);
    glBindBuffer(GL_ARRAY_BUFFER, skyVertices);
    glBufferData(GL_ARRAY_BUFFER, sizeof kSkyStrip, kSkyStrip, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
    // Deleted only once unbound: deleting a buffer resets the bound vertex array's use of it.
    glBindVertexArray(0);
    glDeleteBuffers(1, &skyVertices);  // the vertex array keeps it
    skyTexture_ = Texture(assets.sky, GL_LINEAR);
    // The game samples its sky with a mip chain and MIPFILTER POINT; the lower levels are never
    // read in this view, but choosing the level costs each pixel its share.
    UploadLowerLevels(assets.sky);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);

    glGenVertexArrays(1, &textVao_);
    glBindVertexArray(textVao_);
    glGenBuffers(1, &textVertices_);
    glBindBuffer(GL_ARRAY_BUFFER, textVertices_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    atlasTexture_ = Texture(assets.atlas, GL_NEAREST);

    glEnable(GL_CULL_FACE);  // GL's default back faces are the game's culled ones
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 0);
    if (glGetError() != GL_NO_ERROR) error_ = "a GL call of the set-up failed";
}

FloorRenderer::~FloorRenderer() {
    if (context_) {
        MakeCurrent();
        const GLuint buffers[] = {ammo_.vertices, ammo_.indices, bird_.vertices,
                                  bird_.indices,  instances_,    textVertices_};
        glDeleteBuffers(6, buffers);
        const GLuint arrays[] = {ammo_.vao, bird_.vao, skyVao_, textVao_};
        glDeleteVertexArrays(4, arrays);
        const GLuint textures[] = {skyTexture_, atlasTexture_};
        glDeleteTextures(2, textures);
        glDeleteProgram(meshProgram_);
        glDeleteProgram(ammoProgram_);
        glDeleteProgram(skyProgram_);
        glDeleteProgram(textProgram_);
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
}

void FloorRenderer::MakeCurrent() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

GLuint FloorRenderer::Program(const char* vertex, const char* fragment) {
    const GLuint program = glCreateProgram();
    for (const auto& [type, source] :
         {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked) return program;
    char log[512] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error_ = std::string("a floor program does not build: ") + log;
    glDeleteProgram(program);
    return 0;
}

void FloorRenderer::UploadMesh(const FloorMesh& mesh, MeshObjects& objects, bool instanced) {
    glGenVertexArrays(1, &objects.vao);
    glBindVertexArray(objects.vao);
    glGenBuffers(1, &objects.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, objects.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(float)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
    glGenBuffers(1, &objects.indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, objects.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    if (!instanced) return;  // the bird's offset is attribute 2's constant value
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glVertexAttribDivisor(2, 1);
}

void FloorRenderer::Cull(const FloorFrame& frame) {
    const float* m = frame.viewProjection;
    const FloorMesh& mesh = assets_.ammo;
    // The box's corners in clip space at the origin; a projectile at (x, z) adds x rows 0 and
    // z times row 2.
    float corners[8][4];
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {2 * (i & 1 ? mesh.boxMax[0] : mesh.boxMin[0]),
                            2 * (i & 2 ? mesh.boxMax[1] : mesh.boxMin[1]),
                            2 * (i & 4 ? mesh.boxMax[2] : mesh.boxMin[2])};
        for (int c = 0; c < 4; ++c)
            corners[i][c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
    }
    visible_.clear();
    for (std::size_t i = 0; i + 1 < frame.ammo.size(); i += 2) {
        const float x = frame.ammo[i], z = frame.ammo[i + 1];
        unsigned outside = 0x3f;  // a bit per clip plane that every corner lies beyond
        for (const auto& corner : corners) {
            const float cx = corner[0] + x * m[0] + z * m[8];
            const float cy = corner[1] + x * m[1] + z * m[9];
            const float cz = corner[2] + x * m[2] + z * m[10];
            const float cw = corner[3] + x * m[3] + z * m[11];
            outside &= (cx < -cw ? 1u : 0u) | (cx > cw ? 2u : 0u) | (cy < -cw ? 4u : 0u) |
                       (cy > cw ? 8u : 0u) | (cz < 0 ? 16u : 0u) | (cz > cw ? 32u : 0u);
        }
        if (outside) continue;
        visible_.push_back(x);
        visible_.push_back(z);
    }
}

int FloorRenderer::VisibleAmmo(const FloorFrame& frame) {
    Cull(frame);
    return static_cast<int>(visible_.size() / 2);
}

void FloorRenderer::EmptyFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window_);
}

int FloorRenderer::PlayFrame(const FloorFrame& frame) {
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The sky: scaled 400 and moved to the field's centre, as the game lays it.
    const float world[16] = {400, 0, 0, 0, 0, 1, 0, 0, 0, 0, 400, 0, 400, 0, 400, 1};
    float skyMatrix[16];
    Multiply(world, frame.viewProjection, skyMatrix);
    glUseProgram(skyProgram_);
    glUniformMatrix4fv(skyMatrix_, 1, GL_FALSE, skyMatrix);
    glBindTexture(GL_TEXTURE_2D, skyTexture_);
    glBindVertexArray(skyVao_);
    // One quad seen from above: drawn without culling, so its winding cannot hide it.
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glEnable(GL_CULL_FACE);

    Cull(frame);
    const GLsizei visible = static_cast<GLsizei>(visible_.size() / 2);
    const auto indexOffset = [](std::uint32_t first) {
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * 4);
    };
    if (visible > 0 && !assets_.ammo.subsets.empty()) {
        const FloorMesh::Subset& s = assets_.ammo.subsets[0];
        glBindBuffer(GL_ARRAY_BUFFER, instances_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(visible_.size() * sizeof(float)),
                     visible_.data(), GL_STREAM_DRAW);
        glUseProgram(ammoProgram_);
        glUniformMatrix4fv(ammoViewProjection_, 1, GL_FALSE, frame.viewProjection);
        glUniform4fv(ammoColour_, 1, s.diffuse);
        glBindVertexArray(ammo_.vao);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(s.indexCount), GL_UNSIGNED_INT,
                                indexOffset(s.firstIndex), visible);
    }
    glUseProgram(meshProgram_);
    glUniformMatrix4fv(meshViewProjection_, 1, GL_FALSE, frame.viewProjection);
    glBindVertexArray(bird_.vao);
    glVertexAttrib2f(2, frame.bird[0], frame.bird[1]);
    for (const FloorMesh::Subset& s : assets_.bird.subsets) {
        glUniform4fv(meshColour_, 1, s.diffuse);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.indexCount), GL_UNSIGNED_INT,
                       indexOffset(s.firstIndex));
    }

    // The glyphs: each quad reads a region of the atlas of its own size.
    textQuads_.clear();
    const float aw = static_cast<float>(assets_.atlas.width);
    const float ah = static_cast<float>(assets_.atlas.height);
    float u = 0;
    for (std::size_t i = 0; i + 3 < frame.glyphs.size(); i += 4) {
        const float x = frame.glyphs[i], y = frame.glyphs[i + 1];
        const float w = frame.glyphs[i + 2], h = frame.glyphs[i + 3];
        const float u0 = u / aw, u1 = (u + w) / aw, v1 = h / ah;
        u += w;
        const float quad[6][4] = {{x, y, u0, 0},     {x, y + h, u0, v1}, {x + w, y, u1, 0},
                                  {x + w, y, u1, 0}, {x, y + h, u0, v1}, {x + w, y + h, u1, v1}};
        textQuads_.insert(textQuads_.end(), &quad[0][0], &quad[0][0] + 24);
    }
    if (!textQuads_.empty()) {
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glUseProgram(textProgram_);
        glBindTexture(GL_TEXTURE_2D, atlasTexture_);
        glBindVertexArray(textVao_);
        glBindBuffer(GL_ARRAY_BUFFER, textVertices_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(textQuads_.size() * sizeof(float)),
                     textQuads_.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(textQuads_.size() / 4));
    }
    SDL_GL_SwapWindow(window_);
    return visible;
}

}  // namespace floor_bench
