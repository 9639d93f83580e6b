#include "app/registration.h"

void RegisterCallbacks(const FrameworkCallbacks& callbacks, void* context) {
    DXUTSetCallbackD3D9DeviceAcceptable(callbacks.deviceAcceptable, context);
    DXUTSetCallbackD3D9DeviceCreated(callbacks.deviceCreated, context);
    DXUTSetCallbackD3D9DeviceReset(callbacks.deviceReset, context);
    DXUTSetCallbackD3D9FrameRender(callbacks.frameRender, context);
    DXUTSetCallbackD3D9DeviceLost(callbacks.deviceLost, context);
    DXUTSetCallbackD3D9DeviceDestroyed(callbacks.deviceDestroyed, context);
    DXUTSetCallbackDeviceChanging(callbacks.deviceChanging, context);
    DXUTSetCallbackMsgProc(callbacks.messageProc, context);
    DXUTSetCallbackFrameMove(callbacks.frameMove, context);
}
