// Linked into every program of a sanitizer build. Mesa and SDL unload the GL driver at exit,
// and the allocations its globals still held then look leaked, from an "<unknown module>"
// that no suppression can name. Keeping every library loaded leaves those allocations
// reachable, and named in any report that remains.
#include <dlfcn.h>

extern "C" int dlclose(void* /*handle*/) {
    return 0;
}
