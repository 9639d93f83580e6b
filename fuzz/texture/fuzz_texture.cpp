// libFuzzer entry: the texture loader on arbitrary bytes, on a device that draws nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/d3d9/recording_device.h"
#include "platform/d3dx9/texture/texture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::RecordingDevice* device = [] {
        std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);  // refusals are expected; keep them cheap
        return platform::CreateRecordingDevice();
    }();
    long before = platform::LiveObjectCount();
    IDirect3DTexture9* texture = nullptr;
    if (SUCCEEDED(platform::CreateTextureFromMemory(device, data, size, "input", &texture))) {
        DWORD levels = texture->GetLevelCount();
        for (DWORD i = 0; i < levels; ++i) {
            D3DSURFACE_DESC desc{};
            if (FAILED(texture->GetLevelDesc(i, &desc))) __builtin_trap();
        }
        texture->Release();
    } else if (texture) {
        __builtin_trap();  // a failure must leave no texture behind
    }
    if (platform::LiveObjectCount() != before) __builtin_trap();
    return 0;
}
