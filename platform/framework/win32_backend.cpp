// The Windows back-end: a Win32 window and its message queue, the real Direct3D 9, message
// boxes, the keyboard through GetAsyncKeyState, pads through XInput and the performance counter.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3d9/placement.h"
#include "platform/framework/backend.h"
#include "platform/framework/frame_pacer.h"
#include "platform/framework/icon.h"
#include "platform/framework/win32_console.h"
#include "platform/framework/window_fit.h"
#include "platform/framework/xinput_pads.h"
#include "platform/io/wide_text.h"
#include "platform/log/log.h"
#include "platform/png/png_file.h"

namespace platform::framework {

namespace {

constexpr wchar_t kWindowClass[] = L"VeerbirdWindowClass";

// The bird icon from its pixels: a 32-bit DIB with its alpha, and an all-clear mask.
HICON MakeBirdIcon() {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = kIconSize;
    header.bV5Height = -kIconSize;  // rows top first
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour || !bits) return nullptr;
    const std::uint8_t* rgba = BirdIconPixels();
    auto* bgra = static_cast<std::uint8_t*>(bits);
    for (int i = 0; i < kIconSize * kIconSize; ++i) {
        bgra[i * 4 + 0] = rgba[i * 4 + 2];
        bgra[i * 4 + 1] = rgba[i * 4 + 1];
        bgra[i * 4 + 2] = rgba[i * 4 + 0];
        bgra[i * 4 + 3] = rgba[i * 4 + 3];
    }
    // Rows of whole 16-bit words; without bits a new bitmap's contents are undefined.
    const std::vector<std::uint8_t> clear(static_cast<std::size_t>((kIconSize + 15) / 16) * 2 *
                                          kIconSize);
    HBITMAP mask = CreateBitmap(kIconSize, kIconSize, 1, 1, clear.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    if (mask) DeleteObject(mask);
    return icon;
}

std::string LastErrorText() {
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = text ? platform::io::Utf8FromWide(text) : std::string();
    if (text) LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                               result.back() == ' ' || result.back() == '.'))
        result.pop_back();
    char code_text[32];
    std::snprintf(code_text, sizeof code_text, "error %lu", static_cast<unsigned long>(code));
    return result.empty() ? code_text : result + " (" + code_text + ")";
}

class Win32Backend final : public Backend {
  public:
    bool Start(bool headless, std::string* /*error*/) override {
        headless_ = headless;
        // The game's clock counts whole milliseconds.
        timeBeginPeriod(1);
        periodSet_ = true;
        QueryPerformanceFrequency(&frequency_);
        pads_ = XInputPads(LoadXInputReader());
        return true;
    }

    void Stop() override {
        if (window_) DestroyWindow(window_);
        window_ = nullptr;
        if (classRegistered_) UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
        classRegistered_ = false;
        if (icon_) DestroyIcon(icon_);
        icon_ = nullptr;
        if (periodSet_) timeEndPeriod(1);
        periodSet_ = false;
        pending_.clear();
        pads_ = XInputPads();
        fullScreen_ = false;
        placedX_.reset();
        placedY_.reset();
    }

    // Headless runs keep their window hidden, so nobody could answer a box.
    bool HasDisplay() override { return !headless_; }

    bool ShowErrorBox(const std::string& caption, const std::string& text) override {
        if (headless_) return false;
        const std::wstring wideCaption = platform::io::WideFromUtf8(caption);
        const std::wstring wideText = platform::io::WideFromUtf8(text);
        return MessageBoxW(window_, wideText.c_str(), wideCaption.c_str(),
                           MB_OK | MB_ICONERROR | MB_SETFOREGROUND) != 0;
    }

    void ShowHelp(const std::string& caption, const std::string& text) override {
        const StandardOutput output = StandardOutputTarget();
        if (output == StandardOutput::kNowhere) {
            const std::wstring wideCaption = platform::io::WideFromUtf8(caption);
            const std::wstring wideText = platform::io::WideFromUtf8(text);
            MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(),
                        MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
            return;
        }
        // The shell showed its next prompt as the program started: begin on a line of its own.
        if (output == StandardOutput::kParentConsole) std::fputs("\n", stdout);
        Backend::ShowHelp(caption, text);
    }

    bool OpenWindow(const WindowRequest& request, std::string* error) override {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        if (request.programIcon) icon_ = MakeBirdIcon();
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        windowClass.lpfnWndProc = &Win32Backend::WindowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = icon_ ? icon_ : LoadIconW(instance, MAKEINTRESOURCEW(1));
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = kWindowClass;
        if (!RegisterClassExW(&windowClass)) {
            *error = "Could not register the window class: " + LastErrorText();
            return false;
        }
        classRegistered_ = true;
        requestedX_ = request.x;
        requestedY_ = request.y;
        const std::wstring title = platform::io::WideFromUtf8(request.title);
        // Hidden until the device exists, so the first thing shown is a frame; the device's
        // settings size it.
        window_ = CreateWindowExW(0, kWindowClass, title.c_str(), kWindowedStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, this);
        if (!window_) {
            *error = "Could not create the window: " + LastErrorText();
            return false;
        }
        return true;
    }

    HWND Window() override { return window_; }

    void RevealWindow() override {
        if (window_ && !headless_ && !IsWindowVisible(window_)) {
            ShowWindow(window_, SW_SHOW);
            UpdateWindow(window_);
        }
    }

    void ConcealWindow() override {
        if (window_) ShowWindow(window_, SW_HIDE);
    }

    void ApplyWindowMode(const WindowMode& mode) override {
        if (!window_) return;
        if (mode.windowed) {
            fullScreen_ = false;
            ClipCursor(nullptr);
            SetWindowLongPtrW(window_, GWL_STYLE, kWindowedStyle | VisibleStyle());
            PlaceWindow(mode.width, mode.height);
            ShowCursorAsked(true);
        } else {
            // Where the player had the window, for the way back.
            if (!fullScreen_ && IsWindowVisible(window_)) {
                POINT client{0, 0};
                ClientToScreen(window_, &client);
                placedX_ = client.x;
                placedY_ = client.y;
            }
            fullScreen_ = true;
            // The display's own resolution, with no mode change: a borderless window over the
            // monitor the window is on.
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
            const RECT& r = monitor.rcMonitor;
            SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | VisibleStyle());
            SetWindowPos(window_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_FRAMECHANGED | SWP_NOACTIVATE);
            if (mode.clipCursorFullScreen) ClipCursor(&r);
            ShowCursorAsked(mode.showCursorFullScreen);
        }
    }

    bool PollMessage(WindowMessage* message) override {
        MSG msg;
        while (pending_.empty() && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (pending_.empty()) {
            // The queue is drained once a frame: the pads are read with it.
            pads_.Poll(Seconds());
            return false;
        }
        *message = pending_.front();
        pending_.pop_front();
        return true;
    }

    bool KeyHeld(int virtualKey) override {
        // The system's own, not the script-aware one of win32.h.
        return ((GetAsyncKeyState)(virtualKey)&0x8000) != 0 || pads_.Held(virtualKey);
    }

    IDirect3D9* CreateDirect3D() override { return Direct3DCreate9(D3D_SDK_VERSION); }

    std::string NoDirect3DText() override {
        return "Could not initialize Direct3D 9: d3d9.dll is missing or found no display "
               "adapter.";
    }

    std::string ReferenceDeviceNote() override {
        return "No hardware Direct3D 9 device: drawing with the reference rasterizer.";
    }

    DisplayTiming Timing() override {
        DisplayTiming timing;
        DEVMODEW mode{};
        mode.dmSize = sizeof mode;
        const int hz = EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)
                           ? static_cast<int>(mode.dmDisplayFrequency)
                           : 0;
        // 0 and 1 mean the hardware's default rate.
        timing.refreshPeriod = RefreshPeriod(hz > 1 ? hz : 0);
        return timing;
    }

    // Full screen is a window over the whole display at its own resolution, with no mode
    // change, as on the other platforms; the copy swap effect lets Present place the frame
    // (its shape kept) and keeps it readable after Present for -capture.
    void AdjustPresentation(D3DPRESENT_PARAMETERS* params) override {
        params->Windowed = TRUE;
        params->FullScreen_RefreshRateInHz = 0;
        params->SwapEffect = D3DSWAPEFFECT_COPY;
        backBufferWidth_ = static_cast<LONG>(params->BackBufferWidth);
        backBufferHeight_ = static_cast<LONG>(params->BackBufferHeight);
    }

    HRESULT PresentFrame(IDirect3DDevice9* device) override {
        RECT client{};
        if (!window_ || !GetClientRect(window_, &client) || client.right <= 0 ||
            client.bottom <= 0 || backBufferWidth_ <= 0 || backBufferHeight_ <= 0)
            return device->Present(nullptr, nullptr, nullptr, nullptr);
        // The largest rectangle of the back buffer's shape, centred; black bars elsewhere.
        const Placement p =
            PlaceInWindow(static_cast<UINT>(backBufferWidth_), static_cast<UINT>(backBufferHeight_),
                          client.right, client.bottom);
        const RECT picture{p.x, p.y, p.x + p.width, p.y + p.height};
        if (picture.left > 0 || picture.top > 0) PaintBars(client, picture);
        return device->Present(nullptr, &picture, nullptr, nullptr);
    }

    void DeviceReady(IDirect3DDevice9*, bool) override {}

    HRESULT WriteCapture(IDirect3DDevice9* device, const std::string& path) override {
        std::vector<std::uint8_t> rgba;
        UINT width = 0;
        UINT height = 0;
        std::string why;
        HRESULT hr = ReadBackBuffer(device, &rgba, &width, &height, &why);
        if (FAILED(hr)) {
            log::Error("Could not read the frame for " + platform::io::ExcerptPath(path) + ": " +
                       why);
            return hr;
        }
        std::string error;
        if (!WritePngFile(path, width, height, rgba.data(), PngChannels::kRgb, error)) {
            log::Error("Could not write " + platform::io::ExcerptPath(path) + ": " + error);
            return E_FAIL;
        }
        return S_OK;
    }

    double Seconds() override {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart) / static_cast<double>(frequency_.QuadPart);
    }

    void WaitBeforePresent(double seconds) override { Rest(seconds); }

    void Rest(double seconds) override {
        if (seconds <= 0) return;
        // Sleep counts whole milliseconds (timeBeginPeriod(1) makes them that short).
        ::Sleep(static_cast<DWORD>(seconds * 1000.0 + 0.5));
    }

  private:
    static constexpr DWORD kWindowedStyle = WS_OVERLAPPEDWINDOW;

    // The windowed size and place: where the player had it before full screen, else -startx and
    // -starty or centred, always wholly within the monitor's work area with its frame.
    void PlaceWindow(int width, int height) {
        RECT borders{0, 0, 0, 0};
        AdjustWindowRectEx(&borders, kWindowedStyle, FALSE, 0);
        const FrameBorders frame{-borders.left, -borders.top, borders.right, borders.bottom};
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& w = monitor.rcWork;
        const ScreenRect work{w.left, w.top, w.right - w.left, w.bottom - w.top};
        const WindowFit fit = FitWindow(width, height, placedX_ ? placedX_ : requestedX_,
                                        placedY_ ? placedY_ : requestedY_, frame, work);
        if (fit.shrunk)
            log::Warn(
                log::Format("The window asked for, %d x %d, is larger than the screen's %d x "
                            "%d; it opens at %d x %d.",
                            width, height, work.width, work.height, fit.width, fit.height));
        SetWindowPos(window_, HWND_NOTOPMOST, fit.x - frame.left, fit.y - frame.top,
                     fit.width + frame.left + frame.right, fit.height + frame.top + frame.bottom,
                     SWP_FRAMECHANGED | SWP_NOACTIVATE);
    }

    DWORD VisibleStyle() const { return IsWindowVisible(window_) ? WS_VISIBLE : 0; }

    void PaintBars(const RECT& client, const RECT& picture) {
        HDC dc = GetDC(window_);
        if (!dc) return;
        const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        const RECT bars[] = {{0, 0, client.right, picture.top},
                             {0, picture.bottom, client.right, client.bottom},
                             {0, picture.top, picture.left, picture.bottom},
                             {picture.right, picture.top, client.right, picture.bottom}};
        for (const RECT& bar : bars) {
            if (bar.right > bar.left && bar.bottom > bar.top) FillRect(dc, &bar, black);
        }
        ReleaseDC(window_, dc);
    }

    // ShowCursor keeps a count; only the change is made.
    void ShowCursorAsked(bool show) {
        if (show == cursorShown_) return;
        cursorShown_ = show;
        ShowCursor(show ? TRUE : FALSE);
    }

    // The back buffer through a system-memory copy, as 8-bit RGBA rows top first.
    static HRESULT ReadBackBuffer(IDirect3DDevice9* device, std::vector<std::uint8_t>* rgba,
                                  UINT* width, UINT* height, std::string* why) {
        IDirect3DSurface9* back = nullptr;
        HRESULT hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        if (FAILED(hr)) {
            *why = "GetBackBuffer failed";
            return hr;
        }
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                 D3DPOOL_SYSTEMMEM, &copy, nullptr);
        if (SUCCEEDED(hr)) hr = device->GetRenderTargetData(back, copy);
        back->Release();
        if (FAILED(hr)) {
            if (copy) copy->Release();
            *why = "GetRenderTargetData failed";
            return hr;
        }
        if (desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_A8R8G8B8) {
            copy->Release();
            *why = "the back buffer's format is not 32-bit RGB";
            return E_FAIL;
        }
        D3DLOCKED_RECT locked{};
        hr = copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        if (FAILED(hr)) {
            copy->Release();
            *why = "LockRect failed";
            return hr;
        }
        rgba->resize(static_cast<std::size_t>(desc.Width) * desc.Height * 4);
        for (UINT y = 0; y < desc.Height; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(locked.pBits) +
                              static_cast<std::ptrdiff_t>(y) * locked.Pitch;
            std::uint8_t* out = rgba->data() + static_cast<std::size_t>(y) * desc.Width * 4;
            for (UINT x = 0; x < desc.Width; ++x) {
                out[x * 4 + 0] = row[x * 4 + 2];
                out[x * 4 + 1] = row[x * 4 + 1];
                out[x * 4 + 2] = row[x * 4 + 0];
                out[x * 4 + 3] = 0xFF;
            }
        }
        copy->UnlockRect();
        copy->Release();
        *width = desc.Width;
        *height = desc.Height;
        return S_OK;
    }

    void Queue(UINT message, WPARAM wParam, LPARAM lParam) {
        pending_.push_back(WindowMessage{message, wParam, lParam});
    }

    // Hands the framework the messages its core handles, in the order Windows sends them;
    // the rest get Windows' own handling.
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_CLOSE:
                // The core closes the window itself, after the device is released.
                Queue(message, wParam, lParam);
                return 0;
            case WM_PAINT:
                ValidateRect(window, nullptr);
                Queue(message, wParam, lParam);
                return 0;
            case WM_ERASEBKGND:
                return 1;  // every frame covers the window
            case WM_SYSKEYDOWN:
                Queue(message, wParam, lParam);
                // Alt+Enter is the framework's; without this Windows would beep.
                if (wParam == VK_RETURN) return 0;
                break;
            case WM_SYSCHAR:
                if (wParam == VK_RETURN) return 0;
                break;
            case WM_SYSKEYUP:
            case WM_KEYDOWN:
            case WM_KEYUP:
            case WM_CHAR:
            case WM_SIZE:
            case WM_SETFOCUS:
            case WM_KILLFOCUS:
            case WM_ACTIVATEAPP:
            case WM_MOUSEMOVE:
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP:
            case WM_MBUTTONDOWN:
            case WM_MBUTTONUP:
                Queue(message, wParam, lParam);
                break;
            case WM_SETCURSOR:
                if (fullScreen_ && LOWORD(lParam) == HTCLIENT && !cursorShown_) {
                    SetCursor(nullptr);
                    return TRUE;
                }
                break;
            default:
                break;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!self) return DefWindowProcW(window, message, wParam, lParam);
        return self->Handle(window, message, wParam, lParam);
    }

    bool headless_ = false;
    bool periodSet_ = false;
    bool classRegistered_ = false;
    bool fullScreen_ = false;
    bool cursorShown_ = true;
    HWND window_ = nullptr;
    HICON icon_ = nullptr;
    LONG backBufferWidth_ = 0;
    LONG backBufferHeight_ = 0;
    std::optional<int> requestedX_;
    std::optional<int> requestedY_;
    std::optional<int> placedX_;  // the client's top-left before full screen
    std::optional<int> placedY_;
    LARGE_INTEGER frequency_{};
    XInputPads pads_;
    // Messages the window procedure received and the framework has not taken yet.
    std::deque<WindowMessage> pending_;
};

}  // namespace

Backend& PlatformBackend() {
    static Win32Backend backend;
    return backend;
}

}  // namespace platform::framework
