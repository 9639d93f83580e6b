// The framework callbacks a program registers, one per event, and the one registration of them
// that the game's entry point and the tests share.
#pragma once

#include "platform/framework/dxut.h"

// In the order RegisterCallbacks registers them; a null one is left unregistered.
struct FrameworkCallbacks {
    LPDXUTCALLBACKISD3D9DEVICEACCEPTABLE deviceAcceptable;
    LPDXUTCALLBACKD3D9DEVICECREATED deviceCreated;
    LPDXUTCALLBACKD3D9DEVICERESET deviceReset;
    LPDXUTCALLBACKD3D9FRAMERENDER frameRender;
    LPDXUTCALLBACKD3D9DEVICELOST deviceLost;
    LPDXUTCALLBACKD3D9DEVICEDESTROYED deviceDestroyed;
    LPDXUTCALLBACKMODIFYDEVICESETTINGS deviceChanging;
    LPDXUTCALLBACKMSGPROC messageProc;
    LPDXUTCALLBACKFRAMEMOVE frameMove;
};

// Registers all nine with the framework, in the order above, each with context.
void RegisterCallbacks(const FrameworkCallbacks& callbacks, void* context);
