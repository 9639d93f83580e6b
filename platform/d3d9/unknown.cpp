#include "platform/d3d9/unknown.h"

namespace platform {
namespace {
long liveObjects = 0;  // main-loop thread only, like everything else here
}

long LiveObjectCount() {
    return liveObjects;
}

namespace detail {
void CountObject(int delta) {
    liveObjects += delta;
}
}  // namespace detail

}  // namespace platform
