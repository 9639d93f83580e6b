#include "tests/platform/d3dx9/mesh/child_load.h"

#include <cstring>

#include "platform/d3d9/unknown.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/io/wide_text.h"
#include "tests/support/child_run.h"
#include "tests/support/sanitizers.h"

namespace xtest {
namespace {

#ifdef VEERBIRD_ASAN
constexpr long kAddressSpace = 0;
#else
constexpr long kAddressSpace = 2L << 30;
#endif

// What the child sends back once its load returns.
struct Report {
    HRESULT hr;
    bool outputsNull;
    bool nothingLeft;
    DWORD faces;
    float firstVertex[3];
};

}  // namespace

Outcome LoadInChild(IDirect3DDevice9* device, const std::string& path,
                    const std::function<void()>& prepare) {
    const testing_support::ChildRun run = testing_support::RunInChild(
        [&](int reportFd) {
            if (prepare) prepare();
            const long live = platform::LiveObjectCount();
            ID3DXMesh* mesh = nullptr;
            ID3DXBuffer* adjacency = nullptr;
            ID3DXBuffer* materials = nullptr;
            DWORD count = 99;
            const std::wstring wide = platform::io::WideFromUtf8(path);
            Report out{};
            out.hr = D3DXLoadMeshFromXW(wide.c_str(), D3DXMESH_MANAGED, device, &adjacency,
                                        &materials, nullptr, &count, &mesh);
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
            return testing_support::WriteAll(reportFd, &out, sizeof out);
        },
        20, kAddressSpace);
    Outcome outcome;
    outcome.failure = run.failure;
    outcome.messages = run.messages;
    outcome.seconds = run.seconds;
    outcome.growthKiB = run.peakGrowthKiB;
    if (outcome.failure.empty() && run.report.size() != sizeof(Report))
        outcome.failure = "the child sent no result";
    if (!outcome.failure.empty()) return outcome;
    Report got;
    std::memcpy(&got, run.report.data(), sizeof got);
    outcome.hr = got.hr;
    outcome.outputsNull = got.outputsNull;
    outcome.nothingLeft = got.nothingLeft;
    outcome.faces = got.faces;
    outcome.firstVertex.assign(got.firstVertex, got.firstVertex + 3);
    return outcome;
}

}  // namespace xtest
