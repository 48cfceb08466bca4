#pragma once
// OvImageCaptureManager: the platform image capture manager ('OCMM', manager
// singleton, priority -942, group "Utils"). This platform has one device, the
// dummy, which never captures and whose texture is a fixed 16 x 16 face,
// "OvImageCaptureDeviceDummy", made through the texture manager when the
// manager's run-time data is created. Open succeeds without joining the
// application's update list.
// OvImageCaptureDeviceDummy: that device.
//
// Ownership: the class record owns the singleton; see OvImageCaptureManagerBase.
// Thread: main thread. Errors: without a texture manager the dummy has no texture;
// nothing is reported.
#include <cstdint>

#include "platform/OvImageCaptureManagerBase.h"

inline constexpr uint32_t OV_CAPTURE_DUMMY_SIZE = 16;
inline constexpr const char* OV_CAPTURE_DUMMY_TEXTURE = "OvImageCaptureDeviceDummy";

class OvImageCaptureDeviceDummy : public OvImageCaptureDeviceBase
{
public:
    // Releases the texture.
    void Close() override;
    // Makes the 16 x 16 test texture; answers 1.
    int Open() override;
    int QueryB() override { return 0; }
    int QueryC() override { return 0; }
    int QueryD() override { return 0; }

    // Whether the face pattern sets the pixel at (column, row), row 0 at the top.
    static bool IsFacePixel(uint32_t uiColumn, uint32_t uiRow);
};

class OvImageCaptureManager : public OvImageCaptureManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvImageCaptureManager* Get();

    OvImageCaptureManager();
    ~OvImageCaptureManager() override;

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvImageCaptureManager* CreateNew() override { return new OvImageCaptureManager; }
    // Icon "Icons/OvSgNode.bmp", group "Utils".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Makes, numbers, opens and lists the dummy device; answers 1.
    int CreateRuntimeData() override;
    int Open() override { return 1; }
    void Close() override {}
    int ManagerOperationA() override { return 1; }
    void ManagerOperationB() override {}
};
