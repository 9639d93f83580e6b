// Whether a window manager runs on an X display: one that can make windows full screen
// announces itself on the root window (EWMH's _NET_SUPPORTING_WM_CHECK). For the SDL back-end
// and the tests' own X server alike, so header-only: it needs Xlib and nothing of ours.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::framework {

inline bool WindowManagerAnnounced(::Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data);
    if (data) XFree(data);
    return status == Success && type == XA_WINDOW && count == 1;
}

}  // namespace platform::framework
