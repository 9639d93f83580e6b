// Which device states differ between two moments, by name, so a test can say which states a
// piece of code may leave changed without caring in what order it set them.
#pragma once

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/d3d9/state_device.h"

namespace state_changes {

struct Snapshot {
    platform::DeviceState state;
    std::vector<platform::LightSlot> lights;
};

inline Snapshot Take(const platform::StateDevice& device) {
    return {device.State(), device.Lights()};
}

inline bool Same(const void* a, const void* b, std::size_t size) {
    return std::memcmp(a, b, size) == 0;
}

// Names like "render state 22", "sampler 0 state 5", "stage 0 state 1", "texture 0", "world",
// "light 0". A light slot only one side has counts when it is enabled there.
inline std::set<std::string> Between(const Snapshot& before, const Snapshot& after) {
    std::set<std::string> changed;
    const platform::DeviceState& a = before.state;
    const platform::DeviceState& b = after.state;
    for (DWORD i = 0; i < platform::kRenderStateCount; ++i) {
        if (a.renderStates[i] != b.renderStates[i]) {
            changed.insert("render state " + std::to_string(i));
        }
    }
    for (DWORD s = 0; s < platform::kTextureStages; ++s) {
        const std::string stage = std::to_string(s);
        for (DWORD i = 0; i < platform::kSamplerStateCount; ++i) {
            if (a.samplerStates[s][i] != b.samplerStates[s][i]) {
                changed.insert("sampler " + stage + " state " + std::to_string(i));
            }
        }
        for (DWORD i = 0; i < platform::kStageStateCount; ++i) {
            if (a.stageStates[s][i] != b.stageStates[s][i]) {
                changed.insert("stage " + stage + " state " + std::to_string(i));
            }
        }
        if (a.textures[s] != b.textures[s]) changed.insert("texture " + stage);
    }
    if (!Same(&a.world, &b.world, sizeof a.world)) changed.insert("world");
    if (!Same(&a.view, &b.view, sizeof a.view)) changed.insert("view");
    if (!Same(&a.projection, &b.projection, sizeof a.projection)) changed.insert("projection");
    if (!Same(&a.material, &b.material, sizeof a.material)) changed.insert("material");
    if (!Same(&a.viewport, &b.viewport, sizeof a.viewport)) changed.insert("viewport");
    if (a.fvf != b.fvf) changed.insert("fvf");
    if (a.streamSource != b.streamSource || a.streamOffset != b.streamOffset ||
        a.streamStride != b.streamStride) {
        changed.insert("stream 0");
    }
    if (a.indices != b.indices) changed.insert("indices");

    const std::size_t lights = std::max(before.lights.size(), after.lights.size());
    for (std::size_t i = 0; i < lights; ++i) {
        const platform::LightSlot* x = i < before.lights.size() ? &before.lights[i] : nullptr;
        const platform::LightSlot* y = i < after.lights.size() ? &after.lights[i] : nullptr;
        const bool differs = x && y
                                 ? x->enabled != y->enabled ||
                                       (y->enabled && !Same(&x->light, &y->light, sizeof x->light))
                                 : (x ? x->enabled : y->enabled);
        if (differs) changed.insert("light " + std::to_string(i));
    }
    return changed;
}

}  // namespace state_changes
