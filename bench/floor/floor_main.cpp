// veerbird-bench-floor SCENE: the floor's start-up. Starts SDL video and a context as the game
// does, uploads the scene that veerbird-bench saved, draws and presents one play frame, exits.
#include <SDL.h>

#include <cstdio>

#include "bench/floor/floor_renderer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: veerbird-bench-floor SCENE\n");
        return 1;
    }
    // The game's headless run: SDL's offscreen driver, the device's thread count and context.
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!SDL_getenv("LP_NUM_THREADS")) SDL_setenv("LP_NUM_THREADS", "4", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "veerbird-bench-floor: no SDL video: %s\n", SDL_GetError());
        return 2;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    floor_bench::FloorAssets assets;
    floor_bench::FloorFrame frame;
    if (!floor_bench::LoadScene(argv[1], assets, frame)) {
        std::fprintf(stderr, "veerbird-bench-floor: cannot read %s\n", argv[1]);
        return 2;
    }
    int status = 0;
    {
        floor_bench::FloorRenderer renderer(assets, 800, 600);
        if (renderer.ok()) {
            renderer.PlayFrame(frame);
        } else {
            std::fprintf(stderr, "veerbird-bench-floor: %s\n", renderer.error().c_str());
            status = 2;
        }
    }
    SDL_Quit();
    return status;
}
