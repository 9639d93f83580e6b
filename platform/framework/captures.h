// -capture:FRAME:FILE requests: the back-end writes the back buffer after the frame's present;
// a file not written, for any reason, fails the run with exit code 12, and one that the writer
// could not write ends the run at once.
#pragma once

namespace platform::framework {

// After frame-move call number frame, presented (drawn) or not.
void CaptureFrame(long frame, bool drawn);
// Once the run has ended (the main loop returns, or shut-down without one): requests for
// frames the run ended before fail it. Reports once.
void ReportUnreachedCaptures();

}  // namespace platform::framework
