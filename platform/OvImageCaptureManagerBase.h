#pragma once
// OvImageCaptureManagerBase: the engine's slot for camera-like image sources,
// whose pictures become textures. The platform-independent part ('OCMB', not
// creatable on its own) keeps the devices, asks each for a new picture 30 times
// a second when its Update is called and draws their textures for debugging;
// the platform class (OvImageCaptureManager) makes the devices. Nothing calls
// Update or DebugRender in this program (the manager does not join the update
// list), so its visible effect is the dummy device's texture.
// OvImageCaptureDeviceBase: one image source with its texture.
//
// Ownership: the manager owns its devices (destroyed by DeleteRuntimeData and by
// the destructor); a device holds one reference on its texture. Thread: main
// thread. Errors: nothing is reported.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/OvManagerBase.h"
#include "core/OvPtrArray.h"

class OvImageCaptureDeviceBase
{
public:
    OvImageCaptureDeviceBase() = default;
    // Releases the texture.
    virtual ~OvImageCaptureDeviceBase();
    OvImageCaptureDeviceBase(const OvImageCaptureDeviceBase&) = delete;
    OvImageCaptureDeviceBase& operator=(const OvImageCaptureDeviceBase&) = delete;

    // With a texture: the debug manager's textured quad at (0, 0), 200 x 200, white.
    virtual void Draw();
    virtual void Capture() {}
    virtual int QueryA() { return 1; }
    virtual void Close() {}
    virtual int Open() { return 1; }
    virtual int QueryB() = 0;
    virtual int QueryC() = 0;
    virtual int QueryD() = 0;

    // Holds the new texture (a reference of its own), releasing the old one.
    void SetTexture(OvNodeBase* pTexture);
    OvNodeBase* GetTexture() const { return m_pTexture; }

    uint32_t m_uiWord0 = 0;
    uint32_t m_uiWord1 = 0;
    int32_t m_iId = -1;               // numbered by the manager
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    int32_t m_iBitsPerPixel = 0;

protected:
    OvNodeBase* m_pTexture = nullptr;  // counted
};

// A frame of the window as the renderer reads it back.
struct OvCapturedFrame
{
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    std::vector<uint8_t> m_Pixels;   // RGBA, bottom row first
};
// Reads the frame being presented into rFrame; false when it cannot.
using OvFrameReader = bool (*)(OvCapturedFrame& rFrame);

inline constexpr int32_t OV_IMAGE_CAPTURE_MANAGER_PRIORITY = -942;
inline constexpr float OV_IMAGE_CAPTURE_PERIOD = 1.0f / 30.0f;   // seconds

class OvImageCaptureManagerBase : public OvManagerBase
{
public:
    // "OvImageCaptureManagerBase", 'OCMB', no factory.
    static OV_RTTI s_Rtti;

    // Priority -942, no devices, countdown 0.
    OvImageCaptureManagerBase();
    // Destroys the devices still listed and frees the list.
    ~OvImageCaptureManagerBase() override;

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvNodeBase* CreateNew() override { return nullptr; }
    // Icon "Icons/OvCameraNode.bmp".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Every device's Close, then the device is destroyed; the list is emptied.
    void DeleteRuntimeData() override;
    // Every device's Draw, in list order.
    void DebugRender() override;
    // Counts the frame time down; at 0 or below every device captures and the
    // countdown restarts at the capture period (what is left below 0 is dropped).
    void Update() override;
    int Open() override = 0;
    void Close() override = 0;
    virtual int ManagerOperationA() = 0;
    virtual void ManagerOperationB() = 0;

    // Numbers the device with the count so far, opens it and lists it (owned).
    void AddDevice(OvImageCaptureDeviceBase* pDevice);
    uint32_t GetDeviceCount() const { return m_Devices.GetCount(); }
    OvImageCaptureDeviceBase* GetDevice(uint32_t i) const
    {
        return static_cast<OvImageCaptureDeviceBase*>(m_Devices.Get(i));
    }

    // --- Screenshots -------------------------------------------------------------------------
    // The window itself as an image source: the renderer (above this layer)
    // registers how it reads back the frame being presented; null removes it.
    // Main thread, like the frame.
    static void SetFrameReader(OvFrameReader pfnReader);
    // The frame being presented (call it from the renderer's present hook);
    // false without a reader or when the read fails.
    static bool CaptureFrame(OvCapturedFrame& rFrame);
    // That frame written as a PNG file (replacing the file); false with a
    // message naming the file or what was missing.
    static bool SaveScreenshot(const char* pcPath, std::string* pError);

    OvPtrArray m_Devices;                          // OvImageCaptureDeviceBase*, grow step 1
    float m_fCountdown = 0.0f;                     // seconds to the next capture pass
    float m_fCapturePeriod = OV_IMAGE_CAPTURE_PERIOD;
};

// The debug-draw manager's DrawTextured2D (texture, position, width, height,
// colour 0xAARRGGBB), which that manager (render/debug) installs when it
// initialises; nothing is drawn while no drawer is installed.
using OvTextured2DDrawer =
    std::function<void(OvNodeBase* pTexture, float fX, float fY, float fWidth, float fHeight, uint32_t uiColour)>;
void OvSetTextured2DDrawer(OvTextured2DDrawer drawer);
void OvDrawTextured2D(OvNodeBase* pTexture, float fX, float fY, float fWidth, float fHeight, uint32_t uiColour);
