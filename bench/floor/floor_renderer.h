// The floor: the game's play picture drawn by a minimal OpenGL 3.3 core program with the fewest
// calls, on a hidden window and context of its own. What the game's frame costs beyond this is
// what its Direct3D emulation adds.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "bench/floor/floor_scene.h"

namespace floor_bench {

class FloorRenderer {
  public:
    // Makes the window and context (SDL video must be running) and uploads assets once.
    // ok() is false, with a reason, when the driver cannot.
    FloorRenderer(const FloorAssets& assets, int width, int height);
    // Deletes the GL objects, the context and the window.
    ~FloorRenderer();
    FloorRenderer(const FloorRenderer&) = delete;
    FloorRenderer& operator=(const FloorRenderer&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // Makes this renderer's context current; the frames below expect it.
    void MakeCurrent();

    // Clear and swap.
    void EmptyFrame();
    // Clear, the sky quad, the projectiles in view as one instanced draw, the bird's subsets,
    // the glyph quads as one draw, swap. Returns the projectiles drawn.
    int PlayFrame(const FloorFrame& frame);
    // The projectiles of frame in the camera's view, as PlayFrame culls them.
    int VisibleAmmo(const FloorFrame& frame);

  private:
    struct MeshObjects {
        GLuint vao = 0, vertices = 0, indices = 0;
    };
    void UploadMesh(const FloorMesh& mesh, MeshObjects& objects, bool instanced);
    GLuint Program(const char* vertex, const char* fragment);
    // Fills visible_ with the x, z of every projectile of frame in view.
    void Cull(const FloorFrame& frame);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    int width_, height_;
    std::string error_;
    const FloorAssets& assets_;
    GLuint meshProgram_ = 0, ammoProgram_ = 0, skyProgram_ = 0, textProgram_ = 0;
    GLint meshViewProjection_ = -1, meshColour_ = -1, skyMatrix_ = -1;
    GLint ammoViewProjection_ = -1, ammoColour_ = -1;
    MeshObjects ammo_, bird_;
    GLuint instances_ = 0;
    GLuint skyVao_ = 0, skyTexture_ = 0;
    GLuint textVao_ = 0, textVertices_ = 0, atlasTexture_ = 0;
    std::vector<float> visible_;
    std::vector<float> textQuads_;
};

}  // namespace floor_bench
