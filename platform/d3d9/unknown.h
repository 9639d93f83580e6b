// Reference counting shared by every interface of the Direct3D and D3DX stand-ins.
#pragma once

#include "platform/win32/types.h"

#ifdef _WIN32
#include <unknwn.h>
#else
// The root of every interface. Release returns the count left and destroys the object at 0.
struct IUnknown {
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

  protected:
    virtual ~IUnknown() = default;
};
#endif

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

    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
#ifdef _WIN32
    // Nothing here is reached through COM: an object answers only for what it is.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (id != __uuidof(IUnknown)) return E_NOINTERFACE;
        AddRef();
        *object = static_cast<IUnknown*>(this);
        return S_OK;
    }
#endif

  protected:
    // The system's IUnknown has no virtual destructor; ours is declared here for both.
    virtual ~RefCounted() {
        detail::CountObject(-1);
    }

  private:
    ULONG refs_ = 1;
};

}  // namespace platform
