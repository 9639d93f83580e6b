// Key scripts: GetAsyncKeyState's answers for replayable runs, frame by frame.
#pragma once

#include <memory>
#include <string>

namespace platform::framework {

// A key script loaded from a file in the simulator's format.
class ScriptedKeys {
  public:
    virtual ~ScriptedKeys() = default;
    // Whether virtualKey is held during frame-move call number frame (counted from 0).
    virtual bool Held(int virtualKey, long frame) const = 0;
};

// Null with a one-line reason in *error when the file cannot be read or parsed.
std::unique_ptr<ScriptedKeys> LoadScriptedKeys(const std::string& path, std::string* error);

}  // namespace platform::framework
