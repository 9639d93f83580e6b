#include "platform/d3d9/system_interfaces.h"

#include <string>

#include "platform/log/log.h"

namespace platform::detail {

HRESULT RefuseCall(const char* interfaceName, const char* method) {
    log::Fixme(std::string(interfaceName) + "::" + method, "not implemented by this device");
    return D3DERR_INVALIDCALL;
}

}  // namespace platform::detail
