// Vertex and index buffers copied to their GL buffers when their contents changed.
#include <algorithm>
#include <memory>

#include "platform/gl/backend_objects.h"
#include "platform/gl/gl_device.h"

namespace platform::gl {

void GlDevice::MarkIndexBuffer(GLuint name) {
    if (!kGlEs) return;
    glBindVertexArray(0);
    boundVao_ = 0;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
}

GLuint GlDevice::PrepareBuffer(ResourceState& state, const std::uint8_t* data, UINT size,
                               bool indices) {
    auto* object = static_cast<GlBufferObject*>(state.Backend());
    if (!object) {
        auto owned = std::make_unique<GlBufferObject>(this);
        object = owned.get();
        glGenBuffers(1, &object->name);
        if (indices) MarkIndexBuffer(object->name);
        state.SetBackend(std::move(owned));
    }
    if (object->version == state.Version()) return object->name;
    // A dynamic buffer is locked and written every frame (the sprite's quads), mostly with what
    // it held: then there is nothing to send and the frame can still be like the last.
    const bool dynamic = (state.Usage() & D3DUSAGE_DYNAMIC) != 0;
    if (dynamic && object->sent.size() == size &&
        std::equal(data, data + size, object->sent.begin())) {
        object->version = state.Version();
        return object->name;
    }
    // Recorded draws saw the old contents.
    Flush();
    ContentsChanged();
    glBindBuffer(GL_COPY_WRITE_BUFFER, object->name);
    glBufferData(GL_COPY_WRITE_BUFFER, size, data, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    if (dynamic) object->sent.assign(data, data + size);
    object->version = state.Version();
    return object->name;
}

}  // namespace platform::gl
