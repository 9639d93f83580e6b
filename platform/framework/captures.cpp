#include "platform/framework/captures.h"

#include <cstdio>

#include "platform/framework/framework_state.h"
#include "platform/framework/window_messages.h"
#include "platform/io/wide_text.h"
#include "platform/log/log.h"

namespace platform::framework {

void CaptureFrame(long frame, bool drawn) {
    Framework& f = Instance();
    for (const CaptureRequest& request : f.setup.options.captures) {
        if (request.frame != frame) continue;
        if (!drawn) {
            log::Error(log::Format("Frame %ld was not drawn; %s not written.", frame,
                                   platform::io::ExcerptPath(request.path).c_str()));
            f.loop.captureFailed = true;
        } else if (FAILED(PlatformBackend().WriteCapture(f.device.device, request.path))) {
            // The writer has said why. The later captures would fail as well (a full disk, a
            // folder that is not there): the run ends here.
            f.loop.captureFailed = true;
            CloseWindow();
            return;
        }
    }
}

void ReportUnreachedCaptures() {
    Framework& f = Instance();
    if (f.loop.capturesChecked) return;
    f.loop.capturesChecked = true;
    for (const CaptureRequest& request : f.setup.options.captures) {
        if (request.frame < f.loop.frameMoves) continue;
        log::Error(log::Format("The run ended after %ld frames, before frame %ld; %s not written.",
                               f.loop.frameMoves, request.frame,
                               platform::io::ExcerptPath(request.path).c_str()));
        f.loop.captureFailed = true;
    }
}

}  // namespace platform::framework
