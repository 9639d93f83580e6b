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

TEST(Log, AFixmeIsOncePerNameAndText) {
    log::ForgetSaid();
    const std::string said = Said([] {
        for (int i = 0; i < 2; ++i) {
            log::Fixme("DrawTextW", "DT_WORDBREAK is not supported");
            log::Fixme("DrawTextW", "DT_EXPANDTABS is not supported");
        }
    });
    EXPECT_EQ(said,
              "fixme: DrawTextW: DT_WORDBREAK is not supported\n"
              "fixme: DrawTextW: DT_EXPANDTABS is not supported\n");
    // Forgotten, the first saying comes again.
    log::ForgetSaid();
    EXPECT_EQ(Said([] { log::Fixme("DrawTextW", "DT_WORDBREAK is not supported"); }),
              "fixme: DrawTextW: DT_WORDBREAK is not supported\n");
}

TEST(Log, FormatIsPrintfIntoAString) {
    struct Case {
        const char* label;
        std::string actual;
        std::string expected;
    };
    const std::string longName(5000, 'x');
    const Case cases[] = {
        {"integers and hex", log::Format("%ux%u 0x%08x", 640u, 480u, 0x8876086Cu),
         "640x480 0x8876086c"},
        {"strings", log::Format("%s: %s", "Bird.X", "cannot open"), "Bird.X: cannot open"},
        {"nothing to format", log::Format("%s", ""), ""},
        {"longer than any stack buffer", log::Format("%s!", longName.c_str()), longName + "!"},
        {"a percent sign", log::Format("100%%"), "100%"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.label;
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
