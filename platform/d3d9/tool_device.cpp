#include "platform/d3d9/tool_device.h"

#ifndef _WIN32
#include "platform/d3d9/recording_device.h"
#endif

namespace platform {

#ifdef _WIN32

IDirect3DDevice9* CreateToolDevice(std::string* error) {
    static const wchar_t kClass[] = L"VeerbirdToolWindow";
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClass;
    RegisterClassW(&windowClass);  // fails harmlessly when registered already
    // Never shown: the device only holds the resources the tool inspects.
    HWND window = CreateWindowW(kClass, L"veerbird tool", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                nullptr, nullptr, instance, nullptr);
    if (!window) {
        *error = "cannot create a window for the Direct3D device";
        return nullptr;
    }
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) {
        DestroyWindow(window);
        *error = "Direct3D 9 is not available";
        return nullptr;
    }
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    // The software rasterizer will do where there is no hardware device.
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        if (SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, type, window,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device)))
            break;
        device = nullptr;
    }
    // The device keeps its own reference to the Direct3D object; the window lives as long as
    // the process.
    d3d->Release();
    if (!device) *error = "no Direct3D 9 device could be created";
    return device;
}

#else

IDirect3DDevice9* CreateToolDevice(std::string*) {
    return CreateRecordingDevice();
}

#endif

}  // namespace platform
