// What reaches stderr: errors and warnings always, once-kinds once per cause, notes on request.
#include <gtest/gtest.h>

#include "platform/log/log.h"

namespace {

namespace log = platform::log;

std::string Said(void (*say)()) {
    testing::internal::CaptureStderr();
    say();
    return testing::internal::GetCapturedStderr();
}

TEST(Log, OnceKindsSpeakOncePerCause) {
    log::ForgetSaid();
    const std::string said = Said([] {
        for (int i = 0; i < 3; ++i) {
            log::WarnOnce("fog", "FOGENABLE is not drawn");
            log::Fixme("SetClipPlane", "ignored");
        }
        log::WarnOnce("stencil", "STENCILENABLE is not drawn");
        log::Warn("every time");
        log::Warn("every time");
        log::Error("failed");
    });
    EXPECT_EQ(said,
              "FOGENABLE is not drawn\nfixme: SetClipPlane: ignored\nSTENCILENABLE is not drawn\n"
              "every time\nevery time\nfailed\n");
}

TEST(Log, NotesOnlyWhenVerbose) {
    log::SetVerbose(false);
    EXPECT_EQ(Said([] { log::Note("Reset refused: 6 default-pool resources"); }), "");
    log::SetVerbose(true);
    EXPECT_EQ(Said([] { log::Note("Reset refused: 6 default-pool resources"); }),
              "Reset refused: 6 default-pool resources\n");
    log::SetVerbose(false);
}

}  // namespace
