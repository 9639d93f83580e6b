// The interfaces our Direct3D objects, devices and resources derive from. On Linux they are our
// own declarations, which hold exactly what we implement. The system's on Windows declare more:
// there the rest of each interface answers with a refusal and a "fixme" line, so that the
// recording device, its resources and the tests' fakes build, and the tests run, on both.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace platform {

#ifdef _WIN32

namespace detail {
// Logs "fixme: INTERFACE::METHOD" once and returns D3DERR_INVALIDCALL.
HRESULT RefuseCall(const char* interfaceName, const char* method);
}  // namespace detail

class DeviceInterface : public IDirect3DDevice9 {
  private:
    static HRESULT Refuse(const char* method) {
        return detail::RefuseCall("IDirect3DDevice9", method);
    }

  public:
    UINT GetAvailableTextureMem() override {
        Refuse("GetAvailableTextureMem");
        return 0;
    }
    HRESULT EvictManagedResources() override { return Refuse("EvictManagedResources"); }
    HRESULT GetDisplayMode(UINT, D3DDISPLAYMODE*) override { return Refuse("GetDisplayMode"); }
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*) override {
        return Refuse("GetCreationParameters");
    }
    HRESULT SetCursorProperties(UINT, UINT, IDirect3DSurface9*) override {
        return Refuse("SetCursorProperties");
    }
    void SetCursorPosition(int, int, DWORD) override { Refuse("SetCursorPosition"); }
    BOOL ShowCursor(BOOL) override {
        Refuse("ShowCursor");
        return FALSE;
    }
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain9**) override {
        return Refuse("CreateAdditionalSwapChain");
    }
    HRESULT GetSwapChain(UINT, IDirect3DSwapChain9**) override { return Refuse("GetSwapChain"); }
    UINT GetNumberOfSwapChains() override {
        Refuse("GetNumberOfSwapChains");
        return 0;
    }
    HRESULT GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) override {
        return Refuse("GetBackBuffer");
    }
    HRESULT GetRasterStatus(UINT, D3DRASTER_STATUS*) override { return Refuse("GetRasterStatus"); }
    HRESULT SetDialogBoxMode(BOOL) override { return Refuse("SetDialogBoxMode"); }
    void SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP*) override { Refuse("SetGammaRamp"); }
    void GetGammaRamp(UINT, D3DGAMMARAMP*) override { Refuse("GetGammaRamp"); }
    HRESULT CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                IDirect3DVolumeTexture9**, HANDLE*) override {
        return Refuse("CreateVolumeTexture");
    }
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**,
                              HANDLE*) override {
        return Refuse("CreateCubeTexture");
    }
    HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                               IDirect3DSurface9**, HANDLE*) override {
        return Refuse("CreateRenderTarget");
    }
    HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                      IDirect3DSurface9**, HANDLE*) override {
        return Refuse("CreateDepthStencilSurface");
    }
    HRESULT UpdateSurface(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*,
                          const POINT*) override {
        return Refuse("UpdateSurface");
    }
    HRESULT UpdateTexture(IDirect3DBaseTexture9*, IDirect3DBaseTexture9*) override {
        return Refuse("UpdateTexture");
    }
    HRESULT GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override {
        return Refuse("GetRenderTargetData");
    }
    HRESULT GetFrontBufferData(UINT, IDirect3DSurface9*) override {
        return Refuse("GetFrontBufferData");
    }
    HRESULT StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*,
                        D3DTEXTUREFILTERTYPE) override {
        return Refuse("StretchRect");
    }
    HRESULT ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR) override {
        return Refuse("ColorFill");
    }
    HRESULT CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9**,
                                        HANDLE*) override {
        return Refuse("CreateOffscreenPlainSurface");
    }
    HRESULT SetRenderTarget(DWORD, IDirect3DSurface9*) override {
        return Refuse("SetRenderTarget");
    }
    HRESULT GetRenderTarget(DWORD, IDirect3DSurface9**) override {
        return Refuse("GetRenderTarget");
    }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9*) override {
        return Refuse("SetDepthStencilSurface");
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9**) override {
        return Refuse("GetDepthStencilSurface");
    }
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override {
        return Refuse("MultiplyTransform");
    }
    HRESULT SetClipPlane(DWORD, const float*) override { return Refuse("SetClipPlane"); }
    HRESULT GetClipPlane(DWORD, float*) override { return Refuse("GetClipPlane"); }
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE, IDirect3DStateBlock9**) override {
        return Refuse("CreateStateBlock");
    }
    HRESULT BeginStateBlock() override { return Refuse("BeginStateBlock"); }
    HRESULT EndStateBlock(IDirect3DStateBlock9**) override { return Refuse("EndStateBlock"); }
    HRESULT SetClipStatus(const D3DCLIPSTATUS9*) override { return Refuse("SetClipStatus"); }
    HRESULT GetClipStatus(D3DCLIPSTATUS9*) override { return Refuse("GetClipStatus"); }
    HRESULT ValidateDevice(DWORD*) override { return Refuse("ValidateDevice"); }
    HRESULT SetPaletteEntries(UINT, const PALETTEENTRY*) override {
        return Refuse("SetPaletteEntries");
    }
    HRESULT GetPaletteEntries(UINT, PALETTEENTRY*) override { return Refuse("GetPaletteEntries"); }
    HRESULT SetCurrentTexturePalette(UINT) override { return Refuse("SetCurrentTexturePalette"); }
    HRESULT GetCurrentTexturePalette(UINT*) override { return Refuse("GetCurrentTexturePalette"); }
    HRESULT SetScissorRect(const RECT*) override { return Refuse("SetScissorRect"); }
    HRESULT GetScissorRect(RECT*) override { return Refuse("GetScissorRect"); }
    HRESULT SetSoftwareVertexProcessing(BOOL) override {
        return Refuse("SetSoftwareVertexProcessing");
    }
    BOOL GetSoftwareVertexProcessing() override {
        Refuse("GetSoftwareVertexProcessing");
        return FALSE;
    }
    HRESULT SetNPatchMode(float) override { return Refuse("SetNPatchMode"); }
    float GetNPatchMode() override {
        Refuse("GetNPatchMode");
        return 0.0f;
    }
    HRESULT ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*, IDirect3DVertexDeclaration9*,
                            DWORD) override {
        return Refuse("ProcessVertices");
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9*,
                                    IDirect3DVertexDeclaration9**) override {
        return Refuse("CreateVertexDeclaration");
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9*) override {
        return Refuse("SetVertexDeclaration");
    }
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9**) override {
        return Refuse("GetVertexDeclaration");
    }
    HRESULT CreateVertexShader(const DWORD*, IDirect3DVertexShader9**) override {
        return Refuse("CreateVertexShader");
    }
    HRESULT SetVertexShader(IDirect3DVertexShader9*) override { return Refuse("SetVertexShader"); }
    HRESULT GetVertexShader(IDirect3DVertexShader9**) override { return Refuse("GetVertexShader"); }
    HRESULT SetVertexShaderConstantF(UINT, const float*, UINT) override {
        return Refuse("SetVertexShaderConstantF");
    }
    HRESULT GetVertexShaderConstantF(UINT, float*, UINT) override {
        return Refuse("GetVertexShaderConstantF");
    }
    HRESULT SetVertexShaderConstantI(UINT, const int*, UINT) override {
        return Refuse("SetVertexShaderConstantI");
    }
    HRESULT GetVertexShaderConstantI(UINT, int*, UINT) override {
        return Refuse("GetVertexShaderConstantI");
    }
    HRESULT SetVertexShaderConstantB(UINT, const BOOL*, UINT) override {
        return Refuse("SetVertexShaderConstantB");
    }
    HRESULT GetVertexShaderConstantB(UINT, BOOL*, UINT) override {
        return Refuse("GetVertexShaderConstantB");
    }
    HRESULT SetStreamSourceFreq(UINT, UINT) override { return Refuse("SetStreamSourceFreq"); }
    HRESULT GetStreamSourceFreq(UINT, UINT*) override { return Refuse("GetStreamSourceFreq"); }
    HRESULT CreatePixelShader(const DWORD*, IDirect3DPixelShader9**) override {
        return Refuse("CreatePixelShader");
    }
    HRESULT SetPixelShader(IDirect3DPixelShader9*) override { return Refuse("SetPixelShader"); }
    HRESULT GetPixelShader(IDirect3DPixelShader9**) override { return Refuse("GetPixelShader"); }
    HRESULT SetPixelShaderConstantF(UINT, const float*, UINT) override {
        return Refuse("SetPixelShaderConstantF");
    }
    HRESULT GetPixelShaderConstantF(UINT, float*, UINT) override {
        return Refuse("GetPixelShaderConstantF");
    }
    HRESULT SetPixelShaderConstantI(UINT, const int*, UINT) override {
        return Refuse("SetPixelShaderConstantI");
    }
    HRESULT GetPixelShaderConstantI(UINT, int*, UINT) override {
        return Refuse("GetPixelShaderConstantI");
    }
    HRESULT SetPixelShaderConstantB(UINT, const BOOL*, UINT) override {
        return Refuse("SetPixelShaderConstantB");
    }
    HRESULT GetPixelShaderConstantB(UINT, BOOL*, UINT) override {
        return Refuse("GetPixelShaderConstantB");
    }
    HRESULT DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) override {
        return Refuse("DrawRectPatch");
    }
    HRESULT DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) override {
        return Refuse("DrawTriPatch");
    }
    HRESULT DeletePatch(UINT) override { return Refuse("DeletePatch"); }
    HRESULT CreateQuery(D3DQUERYTYPE, IDirect3DQuery9**) override { return Refuse("CreateQuery"); }
};

class Direct3DInterface : public IDirect3D9 {
  private:
    static HRESULT Refuse(const char* method) { return detail::RefuseCall("IDirect3D9", method); }

  public:
    HRESULT RegisterSoftwareDevice(void*) override { return Refuse("RegisterSoftwareDevice"); }
    HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE,
                                       DWORD*) override {
        return Refuse("CheckDeviceMultiSampleType");
    }
    HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override {
        return Refuse("CheckDepthStencilMatch");
    }
    HRESULT CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) override {
        return Refuse("CheckDeviceFormatConversion");
    }
    HMONITOR GetAdapterMonitor(UINT) override {
        Refuse("GetAdapterMonitor");
        return nullptr;
    }
};

// What every resource adds to its interface: private data, priority and preloading.
template <typename I>
class ResourceInterface : public I {
  protected:
    static HRESULT Refuse(const char* method) {
        return detail::RefuseCall("IDirect3DResource9", method);
    }

  public:
    HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override {
        return Refuse("SetPrivateData");
    }
    HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return Refuse("GetPrivateData"); }
    HRESULT FreePrivateData(REFGUID) override { return Refuse("FreePrivateData"); }
    // Nothing is ever evicted, so priorities and preloading change nothing.
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
};

class TextureInterface : public ResourceInterface<IDirect3DTexture9> {
  public:
    DWORD SetLOD(DWORD) override {
        Refuse("SetLOD");
        return 0;
    }
    DWORD GetLOD() override { return 0; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override {
        return Refuse("SetAutoGenFilterType");
    }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
    void GenerateMipSubLevels() override { Refuse("GenerateMipSubLevels"); }
    HRESULT GetSurfaceLevel(UINT, IDirect3DSurface9**) override {
        return Refuse("GetSurfaceLevel");
    }
    HRESULT AddDirtyRect(const RECT*) override { return Refuse("AddDirtyRect"); }
};

using VertexBufferInterface = ResourceInterface<IDirect3DVertexBuffer9>;
using IndexBufferInterface = ResourceInterface<IDirect3DIndexBuffer9>;

#else

using Direct3DInterface = IDirect3D9;
using DeviceInterface = IDirect3DDevice9;
using TextureInterface = IDirect3DTexture9;
using VertexBufferInterface = IDirect3DVertexBuffer9;
using IndexBufferInterface = IDirect3DIndexBuffer9;

#endif

}  // namespace platform
