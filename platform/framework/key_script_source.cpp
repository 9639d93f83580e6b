#include "platform/framework/keys.h"
namespace platform::framework {
std::unique_ptr<ScriptedKeys> LoadScriptedKeys(const std::string& path, std::string* error) {
    *error = "key scripts are not available yet: " + path;
    return nullptr;
}
}  // namespace platform::framework
