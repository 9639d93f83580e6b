#include "tests/platform/d3dx9/texture/child_load.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "platform/d3d9/recording_device.h"
#include "platform/d3dx9/d3dx9.h"
#include "tests/support/child_run.h"

namespace testing_support {

Outcome LoadInChild(const std::string& path, long addressSpace, const std::string& folder) {
    const ChildRun run = RunInChild(
        [&](int reportFd) {
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) return false;
            platform::RecordingDevice* device = platform::CreateRecordingDevice();
            rusage before{};
            getrusage(RUSAGE_SELF, &before);
            IDirect3DTexture9* texture = nullptr;
            std::wstring wide(path.begin(), path.end());
            HRESULT hr = D3DXCreateTextureFromFileW(device, wide.c_str(), &texture);
            rusage after{};
            getrusage(RUSAGE_SELF, &after);
            char record[96];
            int length = std::snprintf(record, sizeof record, "%ld %d %ld", static_cast<long>(hr),
                                       texture != nullptr, after.ru_maxrss - before.ru_maxrss);
            return WriteAll(reportFd, record, static_cast<std::size_t>(length));
        },
        30, addressSpace);
    Outcome outcome;
    outcome.exited = run.failure.empty();
    outcome.signal = run.signal;
    outcome.message = run.messages;
    outcome.cpuSeconds = run.cpuSeconds;
    long hr = 0, left = 0;
    if (std::sscanf(run.report.c_str(), "%ld %ld %ld", &hr, &left, &outcome.growthKiB) == 3) {
        outcome.hr = static_cast<HRESULT>(hr);
        outcome.textureLeft = left != 0;
    }
    return outcome;
}

}  // namespace testing_support
