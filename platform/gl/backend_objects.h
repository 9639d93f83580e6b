// The GL objects the device hangs on CPU-side resources; they die with the resource.
#pragma once

#include "platform/gl/gl_api.h"

#include <cstdint>
#include <vector>

#include "platform/d3d9/resources.h"
#include "platform/gl/gl_device.h"

namespace platform::gl {

struct GlBufferObject final : BackendData {
    explicit GlBufferObject(GlDevice* owner) : device(owner) {}
    ~GlBufferObject() override { device->DeleteBuffer(name); }
    GlDevice* device;
    GLuint name = 0;
    std::uint64_t version = 0;       // the resource version last uploaded
    std::vector<std::uint8_t> sent;  // what was last uploaded, for dynamic buffers only
    // Bounds of the positions of the last vertex range drawn, for whole-draw clipping.
    std::uint64_t boundsVersion = 0;
    UINT boundsOffset = 0, boundsStride = 0, boundsFirst = 0, boundsCount = 0;
    float boundsMin[3] = {}, boundsMax[3] = {};
};

struct GlTextureObject final : BackendData {
    explicit GlTextureObject(GlDevice* owner) : device(owner) {}
    ~GlTextureObject() override { device->DeleteTexture(name); }
    GlDevice* device;
    GLuint name = 0;
    std::uint64_t version = 0;
};

}  // namespace platform::gl
