#include "platform/framework/framework_state.h"

namespace platform::framework {

Framework& Instance() {
    static Framework framework;
    return framework;
}

bool DisplaySeen() {
    return !Instance().setup.options.headless && PlatformBackend().HasDisplay();
}

}  // namespace platform::framework
