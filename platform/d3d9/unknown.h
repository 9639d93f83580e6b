// Reference counting shared by every interface of the Direct3D and D3DX stand-ins.
#pragma once

#include "platform/win32/types.h"

// The root of every interface. Release returns the count left and destroys the object at 0.
struct IUnknown {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

  protected:
    virtual ~IUnknown() = default;
};

namespace platform {

// Number of reference-counted platform objects alive in this process. Tests and the framework's
// shutdown check compare it with the count before they started.
long LiveObjectCount();

namespace detail {
void CountObject(int delta);
}

// Implements AddRef/Release for an interface I; the object deletes itself at count 0.
template <typename I>
class RefCounted : public I {
  public:
    RefCounted() { detail::CountObject(+1); }
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

  protected:
    ~RefCounted() override { detail::CountObject(-1); }

  private:
    ULONG refs_ = 1;
};

}  // namespace platform
