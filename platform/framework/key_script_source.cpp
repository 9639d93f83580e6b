#include "platform/framework/keys.h"
#include "platform/io/key_script.h"

namespace platform::framework {

namespace {

class ScriptFromFile final : public ScriptedKeys {
  public:
    explicit ScriptFromFile(platform::io::KeyScript script) : script_(std::move(script)) {}
    bool Held(int virtualKey, long frame) const override {
        return frame >= 0 && script_.KeysAt(static_cast<std::uint64_t>(frame)).Holds(virtualKey);
    }

  private:
    platform::io::KeyScript script_;
};

}  // namespace

std::unique_ptr<ScriptedKeys> LoadScriptedKeys(const std::string& path, std::string* error) {
    platform::io::KeyScript script;
    if (!platform::io::LoadKeyScript(path, script, *error)) return nullptr;
    return std::make_unique<ScriptFromFile>(std::move(script));
}

}  // namespace platform::framework
