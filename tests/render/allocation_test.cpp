// A steady play frame allocates nothing: every heap allocation in the process is counted.
#include <memory>

#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/d3d9/recording_device.h"
#include "platform/instrument/allocation_counter.h"
#include "platform/win32/host.h"
#include "render/camera.h"
#include "render/render_frame.h"
#include "tests/render/media_files.h"

namespace {

TEST(RenderAllocations, PlayAndResultFramesAllocateNothingOnceWarm) {
    media_fixture::ScratchDir dir;
    ASSERT_TRUE(dir.Entered());
    dir.WriteAll();
    const long liveBefore = platform::LiveObjectCount();
    platform::RecordingDevice* device = platform::CreateRecordingDevice();
    device->SetCallLog(nullptr);  // the log itself would allocate
    win32host::SetFixedTime(0);
    {
        auto game = std::make_unique<Game>();
        game->LoadScene(device);
        game->Reset(800, 800, 1);
        ASSERT_NE(nullptr, game->ammoMesh);
        ASSERT_NE(nullptr, game->font);
        Camera camera;
        camera.Pitch(1.5f);

        for (int state : {2, 3}) {
            game->state = state;
            game->shotDownTime = 98765;
            for (DWORD t = 0; t < 20; ++t) {  // warm-up: glyphs for every digit
                win32host::SetFixedTime(t * 1111);
                RenderFrame(device, *game, camera);
                device->Present(nullptr, nullptr, nullptr, nullptr);
            }
            const long before = instrument::AllocationCount();
            for (DWORD frame = 0; frame < 300; ++frame) {
                win32host::SetFixedTime(frame * 37);
                RenderFrame(device, *game, camera);
                device->Present(nullptr, nullptr, nullptr, nullptr);
            }
            EXPECT_EQ(0, instrument::AllocationCount() - before) << "state " << state;
        }
    }
    win32host::SetClockSource(nullptr, nullptr);
    device->Release();
    EXPECT_EQ(liveBefore, platform::LiveObjectCount());
}

}  // namespace
