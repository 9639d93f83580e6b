// Recording allocates nothing a frame but the growth of the text it keeps: every operator new in
// this program is counted.
#include <gtest/gtest.h>

#include "platform/instrument/allocation_counter.h"
#include "platform/io/journal_recorder.h"
#include "platform/win32/host.h"
#include "platform/win32/win32.h"

namespace {

using platform::io::GameNews;
using platform::io::JournalRecorder;

// A play frame's answers: the step's readings, the four arrows, the time text's reading.
void PlayFrame(JournalRecorder& recorder, long frame) {
    recorder.Move(frame);
    win32host::SetFixedTime(static_cast<DWORD>(16 * frame));
    timeGetTime();
    timeGetTime();
    for (int vk : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) GetAsyncKeyState(vk);
    recorder.Moved(GameNews{});
    recorder.Render();
    timeGetTime();
    recorder.EndFrame();
}

TEST(JournalAllocationTest, AFrameAllocatesOnlyAsTheKeptTextGrows) {
    for (JournalRecorder::Keep keep :
         {JournalRecorder::Keep::kGames, JournalRecorder::Keep::kWholeRun}) {
        JournalRecorder recorder(keep, "Veerbird test");
        recorder.Attach();
        GameNews started;
        started.started = started.clean = true;
        recorder.Move(0);
        recorder.Moved(started);
        recorder.EndFrame();
        long frame = 1;
        for (; frame < 1000; ++frame) PlayFrame(recorder, frame);
        const long before = instrument::AllocationCount();
        for (; frame < 64000; ++frame) PlayFrame(recorder, frame);
        const long during = instrument::AllocationCount() - before;
        // 63000 frames of text grow the one buffer by doubling: a handful of allocations.
        EXPECT_LE(during, 8) << (keep == JournalRecorder::Keep::kGames ? "kept" : "whole run");
        EXPECT_GE(during, 1) << "the text kept grew";
        recorder.Detach();
        win32host::SetClockSource(nullptr, nullptr);
    }
}

}  // namespace
