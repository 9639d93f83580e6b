#include "tests/platform/d3dx9/mesh/child_load.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/d3d9/unknown.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win32/wide_text.h"

namespace xtest {

namespace {

// What the child sends back once its load returns.
struct Report {
    HRESULT hr;
    bool outputsNull;
    bool nothingLeft;
    DWORD faces;
    float firstVertex[3];
};

std::string Drain(int fd) {
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

Outcome LoadInChild(IDirect3DDevice9* device, const std::string& path,
                    const std::function<void()>& prepare) {
    int messages[2];
    int report[2];
    Outcome outcome;
    if (::pipe(messages) != 0 || ::pipe(report) != 0) {
        outcome.failure = "no pipe";
        return outcome;
    }
    // The child starts with what this process holds now, not with its peak so far.
    const long residentKiB = ResidentKiB();
    const auto start = std::chrono::steady_clock::now();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(messages[1], 2);
        ::close(messages[0]);
        ::close(report[0]);
        ::alarm(20);
        if (prepare) prepare();
        const long live = platform::LiveObjectCount();
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        ID3DXBuffer* materials = nullptr;
        DWORD count = 99;
        const std::wstring wide = win32host::WideFromUtf8(path);
        Report out{};
        out.hr = D3DXLoadMeshFromXW(wide.c_str(), D3DXMESH_MANAGED, device, &adjacency, &materials,
                                    nullptr, &count, &mesh);
        out.outputsNull = !mesh && !adjacency && !materials && count == 0;
        if (mesh) {
            out.faces = mesh->GetNumFaces();
            void* data = nullptr;
            if (SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) {
                std::memcpy(out.firstVertex, data, sizeof out.firstVertex);
                mesh->UnlockVertexBuffer();
            }
            mesh->Release();
        }
        if (adjacency) adjacency->Release();
        if (materials) materials->Release();
        out.nothingLeft = platform::LiveObjectCount() == live;
        const ssize_t sent = ::write(report[1], &out, sizeof out);
        ::_exit(sent == static_cast<ssize_t>(sizeof out) ? 0 : 1);
    }
    ::close(messages[1]);
    ::close(report[1]);
    if (child < 0) {
        ::close(messages[0]);
        ::close(report[0]);
        outcome.failure = "no child process";
        return outcome;
    }
    outcome.messages = Drain(messages[0]);
    const std::string sent = Drain(report[0]);
    ::close(messages[0]);
    ::close(report[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.growthKiB = usage.ru_maxrss - residentKiB;
    if (WIFSIGNALED(status)) {
        outcome.failure = std::string("killed by signal ") + strsignal(WTERMSIG(status));
    } else if (sent.size() != sizeof(Report)) {
        outcome.failure = "the child sent no result";
    }
    if (!outcome.failure.empty()) return outcome;
    Report got;
    std::memcpy(&got, sent.data(), sizeof got);
    outcome.hr = got.hr;
    outcome.outputsNull = got.outputsNull;
    outcome.nothingLeft = got.nothingLeft;
    outcome.faces = got.faces;
    outcome.firstVertex.assign(got.firstVertex, got.firstVertex + 3);
    return outcome;
}

}  // namespace xtest
